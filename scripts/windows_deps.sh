#!/usr/bin/env bash
# Lays build/windows-deps/, the one folder the Windows cross build takes headers and libraries
# from, so that no Linux header under /usr/include enters it. Debian's header-only libraries are
# linked in; everything Debian builds for Linux alone (utf8proc, libvterm, curl with Windows' own
# TLS, libzip, Qt) is compiled with MinGW from its pinned Debian source package.
#
# The compiled libraries live in a cache outside the checkout, one folder per set of pinned
# versions, so that every checkout on the machine shares them and a second run builds nothing;
# build/windows-deps is a link to that folder. KELTO_WINDOWS_DEPS_JOBS caps the parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
link="$root/build/windows-deps"

versions=(
  utf8proc=2.8.0-1
  libvterm=0.1.4-1
  cpp-httplib=0.11.4+ds-1+deb12u1
  curl=7.88.1-10+deb12u15
  libzip=1.7.3-1
  qt6-base=6.4.2+dfsg-10
  libsdl2-image=2.6.3+dfsg-1
)
# Raised whenever a recipe below changes what it builds.
recipe=1
key="$(printf '%s\n' "${versions[@]}" "recipe=$recipe" | sha256sum | cut -c1-16)"
cache="${KELTO_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelto-windows-deps}"
deps="$cache/$key"
jobs="${KELTO_WINDOWS_DEPS_JOBS:-$(nproc)}"

lay_link() {
  mkdir -p "$(dirname "$link")"
  [[ "$(readlink "$link" 2>/dev/null)" == "$deps" ]] && return
  rm -rf "$link"
  ln -s "$deps" "$link"
}
if [[ -f "$deps/.complete" ]]; then
  lay_link
  exit 0
fi

# Checkouts set up at the same time wait for one another instead of building twice.
mkdir -p "$cache"
exec 9>"$cache/.lock"
if ! flock -n 9; then
  echo "waiting for another build of the Windows libraries (lock $cache/.lock)"
  flock 9
fi
if [[ ! -f "$deps/.complete" ]]; then
  echo "building the Windows libraries (curl, libzip, Qt) into $deps: once per machine, some minutes"
  rm -rf "$deps"
  mkdir -p "$deps/include" "$deps/lib/pkgconfig" "$deps/share/cmake" "$deps/src"
  for dir in fmt nlohmann toml++ spdlog; do ln -s "/usr/include/$dir" "$deps/include/$dir"; done
  ln -s /usr/share/cmake/nlohmann_json "$deps/share/cmake/nlohmann_json"

  # Source packages come from the machine's own Debian sources, read into a private apt state so
  # that the system's configuration stays as it is.
  apt_dir="$deps/apt"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  [[ -f /etc/apt/sources.list ]] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
  for list in /etc/apt/sources.list.d/*.list; do
    [[ -f "$list" ]] && sed -n 's/^deb /deb-src /p' "$list" >>"$apt_dir/sources.list"
  done
  for sources in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$sources" ]] && sed 's/^Types:.*/Types: deb-src/' "$sources" >"$apt_dir/sources.list.d/$(basename "$sources")"
  done
  apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update >/dev/null
  (cd "$deps/src" && apt-get "${apt_options[@]}" source --download-only "${versions[@]}" >/dev/null)
  for tarball in "$deps"/src/*.orig.tar.{gz,xz}; do tar -xf "$tarball" -C "$deps/src"; done

  # One toolchain file for every CMake-built library: MinGW's POSIX compilers, this folder first.
  cat >"$deps/toolchain.cmake" <<CMAKE
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH $deps /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE
  cmake_build() {  # cmake_build SOURCE-DIR CMAKE-OPTIONS...: configure, build and install into the folder
    local source="$1" build="$1-build"
    shift
    cmake -G Ninja -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$deps/toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" "$@" >"$build.log"
    cmake --build "$build" -j "$jobs" >>"$build.log"
    cmake --install "$build" >>"$build.log"
    rm -rf "$build"
  }
  source_dir() { local dirs=("$deps"/src/"$1"*/); echo "${dirs[0]%/}"; }

  utf8proc_src="$(source_dir utf8proc-)"
  cp "$utf8proc_src/utf8proc.h" "$deps/include/"
  x86_64-w64-mingw32-gcc-posix -O2 -DUTF8PROC_STATIC -c "$utf8proc_src/utf8proc.c" -o "$deps/src/utf8proc.o"
  x86_64-w64-mingw32-ar rcs "$deps/lib/libutf8proc.a" "$deps/src/utf8proc.o"
  cat >"$deps/lib/pkgconfig/libutf8proc.pc" <<PC
Name: libutf8proc
Description: UTF-8 processing, built for Windows
Version: ${versions[0]#*=}
Cflags: -I$deps/include -DUTF8PROC_STATIC
Libs: -L$deps/lib -lutf8proc
PC

  libvterm_src="$(source_dir libvterm-)"
  cp "$libvterm_src"/include/vterm.h "$libvterm_src"/include/vterm_keycodes.h "$deps/include/"
  for source in "$libvterm_src"/src/*.c; do
    x86_64-w64-mingw32-gcc-posix -O2 -std=c99 -Wno-attributes -I"$libvterm_src/include" -c "$source" \
      -o "$deps/src/vterm-$(basename "$source" .c).o"
  done
  x86_64-w64-mingw32-ar rcs "$deps/lib/libvterm.a" "$deps"/src/vterm-*.o
  cat >"$deps/lib/pkgconfig/vterm.pc" <<PC
Name: vterm
Description: Abstract VT220/xterm terminal emulator, built for Windows
Version: ${versions[1]#*=}
Cflags: -I$deps/include
Libs: -L$deps/lib -lvterm
PC

  # The tests' fake servers: upstream's single header, without TLS or compression.
  cp "$(source_dir yhirose-cpp-httplib-)/httplib.h" "$deps/include/"
  cat >"$deps/lib/pkgconfig/cpp-httplib.pc" <<PC
Name: cpp-httplib
Description: HTTP server and client, header-only, built for Windows
Version: 0.11.4
Cflags: -I$deps/include
Libs: -lws2_32
PC

  # SVG drawing: Debian serves no source of its Qt SVG module here, so the Windows build draws
  # SVG through nanosvg, which SDL_image carries.
  cp "$(source_dir SDL2_image-)"/nanosvg.h "$(source_dir SDL2_image-)"/nanosvgrast.h "$deps/include/"

  # HTTP with Windows' own TLS; zlib is Debian's MinGW build.
  cmake_build "$(source_dir curl-)" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON -DCURL_DISABLE_LDAP=ON
  cmake_build "$(source_dir libzip-)" -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON
  # The static library needs its switch and its own dependencies named to every user.
  sed -i -e 's/^Cflags:.*/& -DZIP_STATIC/' -e 's/^Libs:.*/& -lz -lbcrypt -ladvapi32/' "$deps/lib/pkgconfig/libzip.pc"

  # Qt: Core, Gui, Widgets and Test with the Windows and off-screen platforms, its tools taken
  # from Debian's Linux Qt of the same version. Windows' tablet header is missing from Debian's
  # MinGW headers, and the Windows platform of this version needs OpenGL.
  cmake_build "$(source_dir qtbase-)" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_glib=OFF -DFEATURE_icu=OFF

  # MinGW's C++ and thread runtimes, which Qt's libraries and the programs share, beside Qt's.
  cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6,libgcc_s_seh-1}.dll \
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$deps/bin/"

  rm -rf "$deps/src" "$apt_dir"
  touch "$deps/.complete"
fi
flock -u 9
lay_link
