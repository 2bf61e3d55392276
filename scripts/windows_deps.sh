#!/usr/bin/env bash
# Lays build/windows-deps/, the one folder the Windows cross build takes headers and libraries
# from, so that no Linux header under /usr/include enters it: Debian's header-only libraries are
# linked in, and utf8proc, which Debian builds for Linux alone, is compiled from its pinned
# Debian source package. Safe to run again: it does nothing once the folder is laid.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/build/windows-deps"
utf8proc_version=2.8.0-1
stamp="$deps/.laid-utf8proc-$utf8proc_version"
[[ -f "$stamp" ]] && exit 0

rm -rf "$deps"
mkdir -p "$deps/include" "$deps/lib/pkgconfig" "$deps/share/cmake" "$deps/src"
for dir in fmt nlohmann toml++; do ln -s "/usr/include/$dir" "$deps/include/$dir"; done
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
(cd "$deps/src" && apt-get "${apt_options[@]}" source --download-only "utf8proc=$utf8proc_version" >/dev/null)
tar -xzf "$deps"/src/utf8proc_*.orig.tar.gz -C "$deps/src"
utf8proc_src=("$deps"/src/utf8proc-*/)
cp "${utf8proc_src[0]}/utf8proc.h" "$deps/include/"
x86_64-w64-mingw32-gcc-posix -O2 -DUTF8PROC_STATIC -c "${utf8proc_src[0]}/utf8proc.c" -o "$deps/src/utf8proc.o"
x86_64-w64-mingw32-ar rcs "$deps/lib/libutf8proc.a" "$deps/src/utf8proc.o"
cat >"$deps/lib/pkgconfig/libutf8proc.pc" <<PC
Name: libutf8proc
Description: UTF-8 processing, built for Windows
Version: ${utf8proc_version%-*}
Cflags: -I$deps/include -DUTF8PROC_STATIC
Libs: -L$deps/lib -lutf8proc
PC
touch "$stamp"
