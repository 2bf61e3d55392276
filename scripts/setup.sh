#!/usr/bin/env bash
# Installs everything Kelto needs to build, run and test on a fresh Debian 12 machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail

APT_PACKAGES=(
  build-essential cmake ninja-build git pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libspdlog-dev libfmt-dev libtomlplusplus-dev nlohmann-json3-dev
  libcurl4-openssl-dev libzip-dev libvterm-dev libcpp-httplib-dev libutf8proc-dev
  qt6-base-dev qt6-svg-dev libgl-dev libxkbcommon-dev
  curl  # the AI model download benchmark times it beside ours
  dbus-daemon  # the reveal tests run a private session bus with a fake file manager
  clang-16 libclang-rt-16-dev  # the fuzzers: clang 16 reads libstdc++ 12's std::expected
  g++-mingw-w64-x86-64-posix wine64 googletest  # the Windows build and its test runs
  libz-mingw-w64-dev qt6-base-dev-tools  # the Windows libraries: zlib, and Qt's tools run here
  xvfb xdotool imagemagick  # the Windows program's screenshot under Wine
)
# Node.js and npm may already come from elsewhere; Debian's only when neither is there.
command -v npm >/dev/null 2>&1 || APT_PACKAGES+=(nodejs npm)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Windows build's own folder of libraries, apart from the Linux ones.
bash "$(dirname "${BASH_SOURCE[0]}")/windows_deps.sh"

# Pinned npm packages (icon artwork, grammar sources): each folder under third_party/ with a
# package.json is installed from its lock file, again only when the lock file changed.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for manifest in "$root"/third_party/*/package.json; do
  [[ -f "$manifest" ]] || continue
  dir="$(dirname "$manifest")"
  stamp="$dir/node_modules/.kelto-installed"
  if [[ ! -f "$stamp" || "$dir/package-lock.json" -nt "$stamp" ]]; then
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts)
    touch "$stamp"
  fi
done
