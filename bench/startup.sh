#!/usr/bin/env bash
# Start-up time: starts Kelto on a folder of 10,000 files and on an empty folder, each run ending
# after the window's first painted frame, and prints the median wall time of each.
# Usage: bash bench/startup.sh [runs]   (builds the release preset first)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-15}"
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release >/dev/null
kelto="$root/build/release/kelto-app/kelto"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty" "$work/many"
for d in $(seq -w 0 99); do
  mkdir -p "$work/many/dir$d"
  for f in $(seq -w 0 99); do printf 'line %s\n' "$f" >"$work/many/dir$d/file$f.txt"; done
done

# Median of the millisecond figures on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); if (NR % 2) print v[m]; else printf "%.1f\n", (v[m] + v[m + 1]) / 2 }'; }

time_starts() {
  local folder="$1"
  for _ in $(seq "$runs"); do
    rm -rf "$work/config"
    local start end
    start=$(date +%s%N)
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen KELTO_EXIT_AFTER_FIRST_FRAME=1 "$kelto" "$folder" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
  done
}

echo "runs per folder: $runs"
echo "empty folder:       median $(time_starts "$work/empty" | median) ms"
echo "10,000-file folder: median $(time_starts "$work/many" | median) ms"
