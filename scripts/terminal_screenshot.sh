#!/usr/bin/env bash
# Renders the main window off screen with a terminal running "ls --color" and a colour test
# (16 and 256 colours, true colour, bold, underline, inverse) into docs/kelto-terminal.png (or
# the file given).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs/kelto-terminal.png}"
cmake --preset debug -S "$root" >/dev/null
cmake --build --preset debug --target kelto-terminal-screenshot >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/screen.json" <<'JSON'
{"screens": [{"name": "main", "x": 0, "y": 0, "width": 1600, "height": 1000,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON

demo="$work/demo"
mkdir -p "$demo/src" "$demo/docs" "$demo/.cache"
printf 'int main() {}\n' >"$demo/src/main.cpp"
printf '# Demo\n' >"$demo/README.md"
printf '#!/bin/sh\n' >"$demo/build.sh"
chmod +x "$demo/build.sh"
ln -s README.md "$demo/LINK.md"
touch "$demo/archive.tar.gz" "$demo/photo.png"
cat >"$demo/colors.sh" <<'SH'
i=0
while [ $i -lt 16 ]; do printf '\033[48;5;%dm   ' $i; i=$((i + 1)); done; printf '\033[0m\n'
i=16
while [ $i -lt 232 ]; do
  printf '\033[48;5;%dm  ' $i
  [ $(((i - 15) % 36)) -eq 0 ] && printf '\033[0m\n'
  i=$((i + 1))
done
while [ $i -lt 256 ]; do printf '\033[48;5;%dm   ' $i; i=$((i + 1)); done; printf '\033[0m\n'
for c in 31 32 33 34 35 36 91 92 93 94 95 96; do printf '\033[%dmcolour %d\033[0m  ' $c $c; done; printf '\n'
printf '\033[1mbold\033[0m  \033[4munderline\033[0m  \033[7minverse\033[0m  '
r=0
while [ $r -lt 256 ]; do printf '\033[38;2;%d;%d;255m#' $r $((255 - r)); r=$((r + 8)); done
printf '\033[0m  true colour\n'
echo done
SH

SHELL=/bin/sh PS1='kelto $ ' XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
  "$root/build/debug/kelto-app/kelto-terminal-screenshot" "$demo" "clear; ls -l --color=always; sh colors.sh" "$out"
