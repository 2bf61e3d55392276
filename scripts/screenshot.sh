#!/usr/bin/env bash
# Renders Kelto's first frame off screen into docs/kelto-window.png (or the file given), opened on
# a folder named "kelto" with a fresh configuration folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs/kelto-window.png}"
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A screen larger than the window, so the window keeps its own size.
cat >"$work/screen.json" <<'JSON'
{"screens": [{"name": "main", "x": 0, "y": 0, "width": 1600, "height": 1000,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
mkdir -p "$(dirname "$out")" "$work/kelto"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
  KELTO_FIRST_FRAME_GRAB="$out" "$root/build/release/kelto-app/kelto" "$work/kelto" >/dev/null
echo "$out"
