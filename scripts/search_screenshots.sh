#!/usr/bin/env bash
# Renders the main window off screen over a copy of this repository's tree, once with quick open
# ranking its files and once with the search panel's hits, into docs/kelto-quick-open.png and
# docs/kelto-search-panel.png (or the folder given).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshot_common.sh"
out="${1:-$root/docs}"
screenshot_prepare debug kelto-search-screenshots
mkdir -p "$work/kelto"
git -C "$root" archive HEAD | tar -x -C "$work/kelto"

mkdir -p "$out"
screenshot_run "$root/build/debug/kelto-app/kelto-search-screenshots" "$work/kelto" "srch pnl" "start_search" "$out"
