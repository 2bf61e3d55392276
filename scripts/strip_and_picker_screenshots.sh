#!/usr/bin/env bash
# Renders the main window off screen on a workspace of three folders, with a strip of many tabs
# and with the terminal folder picker open, into docs/kelto-tab-strip.png and
# docs/kelto-terminal-picker.png (or the folder given).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/screenshot_common.sh"
out="${1:-$root/docs}"
screenshot_prepare debug kelto-strip-and-picker-screenshots

# The picker shows where its folders are: the demo lives under /home/dev/team in a mount
# namespace of its own (a fresh /home), so the pictures show no path of this machine.
cat >"$work/demo.sh" <<'DEMO'
set -euo pipefail
mount -t tmpfs none /home
team=/home/dev/team
mkdir -p "$team/server/src" "$team/web-client/src" "$team/docs-site"
git init -q -b main "$team/server"
git init -q -b main "$team/web-client"
files=()
for name in main config routes handlers database migrations auth logging; do
  printf '// %s\n\npub fn %s() {}\n' "$name" "$name" >"$team/server/src/$name.rs"
  files+=("$team/server/src/$name.rs")
done
for name in app router store; do
  printf 'export function %s() {}\n' "$name" >"$team/web-client/src/$name.ts"
  files+=("$team/web-client/src/$name.ts")
done
cat >"$team/team.kelto-workspace" <<'JSON'
{
  // The three folders the picker offers.
  "folders": [{"path": "server"}, {"path": "web-client"}, {"path": "docs-site", "name": "Docs"}]
}
JSON
"$tool" "$team/team.kelto-workspace" "$out" "${files[@]}"
DEMO

mkdir -p "$out"
out="$(cd "$out" && pwd)" tool="$root/build/debug/kelto-app/kelto-strip-and-picker-screenshots" \
  screenshot_run unshare --mount --map-root-user bash "$work/demo.sh"
