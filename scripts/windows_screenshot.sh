#!/usr/bin/env bash
# Starts the Windows build of Kelto under Wine on a virtual X screen (Xvfb), opened on this
# repository, and saves a picture of its window into docs/kelto-windows-wine.png (or the file given).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/kelto-windows-wine.png}")"
cd "$root"
bash scripts/setup.sh windows wine-screenshot
cmake --preset windows >/dev/null
cmake --build --preset windows --target kelto >/dev/null

export WINEPREFIX="$root/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=":$((100 + RANDOM % 400))"
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp &
xvfb=$!
trap 'kill "${kelto:-}" "$xvfb" 2>/dev/null || true; /usr/lib/wine/wineserver64 --kill || true' EXIT
/usr/lib/wine/wine64 build/windows/kelto-app/kelto.exe "$(/usr/lib/wine/wine64 winepath -w "$root" 2>/dev/null)" &
kelto=$!
# The window exists once Kelto has built it; the first frames need a moment more to be painted.
window="$(timeout 120 xdotool search --sync --onlyvisible --name '^Kelto' | head -n 1)"
sleep 5
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "$out"
