#!/usr/bin/env bash
# Renders Kelto's first frame off screen into docs/kelto-window.png (or the file given), opened on
# a folder named "kelto" with a fresh configuration folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshot_common.sh"
out="${1:-$root/docs/kelto-window.png}"
screenshot_prepare release
mkdir -p "$(dirname "$out")" "$work/kelto"
KELTO_FIRST_FRAME_GRAB="$out" screenshot_run "$root/build/release/kelto-app/kelto" "$work/kelto" >/dev/null
echo "$out"
