#!/usr/bin/env bash
# Installs the Windows toolchain, Wine and the Windows libraries, cross-builds the program, every
# library and every test for Windows x86-64 and runs each test program once under Wine, the UI tests
# off screen.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh windows
cmake --preset windows
cmake --build --preset windows

# A Wine prefix of the build's own, made without a display or questions. A program that crashes
# ends with its error instead of waiting in Wine's debugger.
export WINEPREFIX="$PWD/build/windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  /usr/lib/wine/wineserver64 --wait
fi
status=0
ctest --preset windows || status=$?
/usr/lib/wine/wineserver64 --kill || true  # ends the Wine server this run started
exit "$status"
