#!/usr/bin/env bash
# Renders the main window off screen over a copy of this repository's tree, once with quick open
# ranking its files and once with the search panel's hits, into docs/kelto-quick-open.png and
# docs/kelto-search-panel.png (or the folder given).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs}"
cmake --preset debug -S "$root" >/dev/null
cmake --build --preset debug --target kelto-search-screenshots >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/screen.json" <<'JSON'
{"screens": [{"name": "main", "x": 0, "y": 0, "width": 1600, "height": 1000,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
mkdir -p "$work/kelto"
git -C "$root" archive HEAD | tar -x -C "$work/kelto"

mkdir -p "$out"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
  "$root/build/debug/kelto-app/kelto-search-screenshots" "$work/kelto" "srch pnl" "start_search" "$out"
