#!/usr/bin/env bash
# Starts the program where there is no display and no platform chosen: it must say why it cannot
# start on standard error and end with a failure status of its own, not an abort.
set -uo pipefail
kelto="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u SPDLOG_LEVEL XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work" timeout 60 "$kelto" >"$work/out" 2>"$work/err"
status=$?
echo "status $status"; echo "--- stderr"; cat "$work/err"
[ "$status" -ne 0 ] || { echo "expected a failure status"; exit 1; }
[ "$status" -lt 128 ] || { echo "ended by a signal"; exit 1; }
[ "$status" -ne 124 ] || { echo "did not end"; exit 1; }
grep -qi "display" "$work/err" || { echo "stderr does not say why"; exit 1; }
