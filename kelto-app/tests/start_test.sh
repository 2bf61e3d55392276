#!/usr/bin/env bash
# Starts the program on a folder given as its first argument, lets it paint its first frame and
# quit, and checks that it opened that folder (the session names it) and exited with status 0.
# Arguments: the program, then the emulator that runs it, if any (Wine for the Windows build).
set -euo pipefail
kelto="$1"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/project one"
# Fontconfig's process-long caches are not this program's leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if (($#)); then
  # Under Wine the program draws through Windows' own platform, on a virtual X screen, in a Wine
  # prefix of its own: Wine programs of a prefix share one display, that of the first to start.
  export WINEPREFIX="$work/wine"
  wineserver="${1%/wine64}/wineserver64"
  trap '"$wineserver" --kill 2>/dev/null || true; rm -rf "$work"' EXIT
  run=(xvfb-run -a -s "-screen 0 1600x1000x24" "$@" "$kelto")
  platform=windows
else
  run=("$kelto")
  platform=offscreen
fi
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="$platform" KELTO_EXIT_AFTER_FIRST_FRAME=1 \
  timeout 60 "${run[@]}" "$work/project one" ignored-second-argument >"$work/log" 2>&1
if (($#)); then
  # Windows keeps the session in the roaming application data of the Wine prefix's user.
  session=("$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Kelto/session.json)
  grep -qE '"last_workspace": ".*(\\\\|/)project one"' "${session[0]}"
else
  grep -q '"last_workspace": ".*project one"' "$work/config/Kelto/session.json"
fi
grep -q "main window open" "$work/log"
