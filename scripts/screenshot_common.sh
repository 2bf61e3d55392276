#!/usr/bin/env bash
# What the off-screen screenshot scripts share; sourced by them, after `set -euo pipefail`.
# Sets $root, the repository.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# screenshot_prepare PRESET [TARGET]: builds PRESET (only TARGET when given) and makes $work, a
# scratch folder removed on exit, holding screen.json: one screen larger than the window, so the
# window keeps its own size.
screenshot_prepare() {
  cmake --preset "$1" -S "$root" >/dev/null
  cmake --build --preset "$1" ${2:+--target "$2"} >/dev/null
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  cat >"$work/screen.json" <<'JSON'
{"screens": [{"name": "main", "x": 0, "y": 0, "width": 1600, "height": 1000,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
}

# screenshot_run PROGRAM ARGS...: runs PROGRAM on that screen with a fresh configuration folder.
screenshot_run() {
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" "$@"
}
