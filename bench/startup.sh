#!/usr/bin/env bash
# Start-up time: starts Kelto on an empty folder and on folders of 10,000 and 100,000 files, each
# run ending after the window's first painted frame, and prints the median wall time of each: to
# the first frame (from the log line it writes then) and to the end of the process.
# Usage: bash bench/startup.sh [runs]   (builds the release preset first; KELTO=path/to/kelto times
# that binary instead)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-15}"
kelto="${KELTO:-$root/build/release/kelto-app/kelto}"
if [[ -z "${KELTO:-}" ]]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build --preset release >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Folders of `dirs` x 100 small files.
make_tree() {
  local top="$1" dirs="$2"
  for d in $(seq -w 0 $((dirs - 1))); do
    mkdir -p "$top/dir$d"
    for f in $(seq -w 0 99); do printf 'line %s\n' "$f" >"$top/dir$d/file$f.txt"; done
  done
}
mkdir -p "$work/empty"
make_tree "$work/many" 100
make_tree "$work/huge" 1000

# Median of the millisecond figures on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); if (NR % 2) print v[m]; else printf "%.1f\n", (v[m] + v[m + 1]) / 2 }'; }

# One line per run: milliseconds to the first frame, then to the end of the process.
time_starts() {
  local folder="$1"
  for _ in $(seq "$runs"); do
    rm -rf "$work/config"
    local start end log
    start=$(date +%s%N)
    # The log goes to standard error.
    log=$(XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen KELTO_EXIT_AFTER_FIRST_FRAME=1 "$kelto" "$folder" 2>&1)
    end=$(date +%s%N)
    local frame_at
    frame_at=$(grep -m1 'first frame painted' <<<"$log" | sed -E 's/^\[([^]]+)\].*/\1/')
    echo "$(( $(date -d "$frame_at" +%s%N) / 1000000 - start / 1000000 )) $(((end - start) / 1000000))"
  done
}

report() {
  local label="$1" folder="$2" figures
  figures=$(time_starts "$folder")
  echo "$label first frame: median $(cut -d' ' -f1 <<<"$figures" | median) ms;" \
       "process end: median $(cut -d' ' -f2 <<<"$figures" | median) ms"
}

echo "runs per folder: $runs"
report "empty folder:        " "$work/empty"
report "10,000-file folder:  " "$work/many"
report "100,000-file folder: " "$work/huge"
