#!/usr/bin/env bash
# Installs on a fresh Debian 12 machine what one use of Kelto needs, and nothing more:
#   setup.sh [run]           build and start the program (scripts/run.sh)
#   setup.sh test            and build and run the Linux test suite (scripts/test.sh)
#   setup.sh windows         and cross-build for Windows and run that build under Wine (scripts/test_windows.sh)
#   setup.sh wine-screenshot and picture the Windows program's window (with windows)
#   setup.sh bench | fuzz    and build the benchmarks, or the fuzzers
# Every use includes the program's own set; several may be named at once. Safe to run again: it
# installs only what is missing.
set -euo pipefail
scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

run_packages=(
  build-essential cmake ninja-build pkg-config
  git  # the source-control panel drives it
  libspdlog-dev libfmt-dev libtomlplusplus-dev nlohmann-json3-dev libvterm-dev libutf8proc-dev
  libcurl4-openssl-dev libzip-dev  # headers only: the program opens both libraries on first use
  qt6-base-dev qt6-svg-dev libgl-dev libxkbcommon-dev
)
test_packages=(
  libgtest-dev libgmock-dev
  libcpp-httplib-dev  # the tests' fake servers
  dbus-daemon  # the reveal tests run a private session bus with a fake file manager
)
windows_packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev  # the compilers, and zlib built for Windows
  googletest  # GoogleTest's sources, compiled for Windows
  qt6-base-dev-tools  # Debian's Qt tools build the Windows Qt and run for the Windows build
  xz-utils  # the Windows libraries' source archives
  wine64 xvfb xauth  # the tests run under Wine, the program's start test on a virtual X screen
)
wine_screenshot_packages=(xvfb xauth xdotool imagemagick)
bench_packages=(libbenchmark-dev curl)  # curl: the model download benchmark times it beside ours
fuzz_packages=(clang-16 libclang-rt-16-dev)  # clang 16 reads libstdc++ 12's std::expected

# The holder of a POSIX lock on FILE (as apt and dpkg take them), if one holds it.
lock_holder() {
  local inode
  inode="$(stat -c %i "$1" 2>/dev/null)" || return 0
  awk -v inode="$inode" '$2 != "->" { split($6, id, ":"); if (id[3] == inode) { print $5; exit } }' /proc/locks
}

# Waits while another installation holds apt's or dpkg's locks, saying so once.
wait_for_package_locks() {
  local lock holder
  for lock in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock; do
    holder="$(lock_holder "$lock")"
    [[ -n "$holder" ]] || continue
    echo "waiting for another package installation to finish (lock $lock, process $holder)"
    while [[ -n "$(lock_holder "$lock")" ]]; do sleep 1; done
  done
}

# install_missing PACKAGE...: installs those of the Debian packages that are not installed yet.
install_missing() {
  local pkg missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  ((${#missing[@]})) || return 0
  local sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  # apt's own wait covers a lock taken between the check and the start.
  local apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
  wait_for_package_locks
  "${apt[@]}" update
  wait_for_package_locks
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
}

uses=("${@:-run}")
packages=("${run_packages[@]}")
for use in "${uses[@]}"; do
  case "$use" in
    run) ;;
    test) packages+=("${test_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    wine-screenshot) packages+=("${wine_screenshot_packages[@]}") ;;
    bench) packages+=("${bench_packages[@]}") ;;
    fuzz) packages+=("${fuzz_packages[@]}") ;;
    *) echo "setup.sh: unknown use '$use' (run, test, windows, wine-screenshot, bench or fuzz)" >&2; exit 2 ;;
  esac
done
# Node.js and npm may already come from elsewhere; Debian's only when neither is there.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
install_missing "${packages[@]}"

# The Windows build's own folder of libraries, apart from the Linux ones.
if [[ " ${uses[*]} " == *" windows "* ]]; then
  bash "$scripts/windows_deps.sh"
fi

# Pinned npm packages (icon artwork, grammar sources): each folder under third_party/ with a
# package.json is installed from its lock file, again only when the lock file changed.
for manifest in "$scripts"/../third_party/*/package.json; do
  [[ -f "$manifest" ]] || continue
  dir="$(dirname "$manifest")"
  stamp="$dir/node_modules/.kelto-installed"
  if [[ ! -f "$stamp" || "$dir/package-lock.json" -nt "$stamp" ]]; then
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts)
    touch "$stamp"
  fi
done
