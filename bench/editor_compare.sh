#!/usr/bin/env bash
# Opens a 10 MB and a 1 MB TypeScript file in Kelto's editor (the open-file probe: the document
# loader and the code editor in a window) and in kate, pair by pair alternated (ours, theirs,
# theirs, ours, ...) on one Xvfb display, and prints the min / median / max of the peak-memory
# ratios (ours / theirs; below 1 means less) and our time to the first coloured frame.
# kate is only run and measured, as a peer. Usage: bash bench/editor_compare.sh [pairs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${1:-5}"
work="$(mktemp -d)"
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

command -v kate >/dev/null && command -v Xvfb >/dev/null || apt-get install -y -q kate xvfb
cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench --target kelto-open-file-probe -- -j6 >/dev/null
probe="$root/build/bench/bench/kelto-open-file-probe"

# TypeScript of many small interfaces and functions, to the given size.
make_typescript() {
  awk -v target="$1" 'BEGIN { size = 0; for (i = 0; size < target; i++) {
    s = sprintf("export interface Record%d {\n  id: number;\n  name: string;\n}\n\n/** Loads record %d. */\nexport async function load%d(id: number): Promise<Record%d> {\n  const url = `/api/items/${id}`;\n  const response = await fetch(url, { method: \"GET\" });\n  if (!response.ok) {\n    throw new Error(\"failed \" + id);\n  }\n  return (await response.json()) as Record%d;\n}\n\n", i, i, i, i, i);
    printf "%s", s; size += length(s) } }'
}
make_typescript 10000000 >"$work/big.ts"
make_typescript 1000000 >"$work/mid.ts"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"

# Ours: "first_colour_ms X settled_ms Y peak_rss_mib Z" from the probe.
ours() { QT_QPA_PLATFORM=xcb "$probe" "$1" 2>/dev/null; }

# Theirs: kate's peak resident memory (MiB) once its memory has not changed for two seconds.
theirs() {
  kate -n "$1" >/dev/null 2>&1 &
  local pid=$! last="" same=0
  for _ in $(seq 300); do
    sleep 0.2
    local now
    now=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo gone)
    if [[ "$now" == "$last" ]]; then same=$((same + 1)); else same=0; fi
    last="$now"
    [[ $same -ge 10 ]] && break
  done
  awk '/VmHWM/ { printf "%.1f\n", $2 / 1024 }' "/proc/$pid/status"
  kill "$pid" && wait "$pid" 2>/dev/null || true
}

stats() { sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); med = NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2; printf "min %.2f median %.2f max %.2f", v[1], med, v[NR] }'; }

for file in big mid; do
  : >"$work/ratios" && : >"$work/colour" && : >"$work/ours" && : >"$work/theirs"
  for i in $(seq "$pairs"); do
    if (( i % 2 )); then a=$(ours "$work/$file.ts"); b=$(theirs "$work/$file.ts");
    else b=$(theirs "$work/$file.ts"); a=$(ours "$work/$file.ts"); fi
    mine=$(awk '{ print $6 }' <<<"$a")
    awk '{ print $2 }' <<<"$a" >>"$work/colour"
    echo "$mine" >>"$work/ours" && echo "$b" >>"$work/theirs"
    awk -v o="$mine" -v t="$b" 'BEGIN { print o / t }' >>"$work/ratios"
  done
  echo "$file.ts ($(stat -c %s "$work/$file.ts") bytes), $pairs pairs"
  echo "  peak memory, MiB: ours $(stats <"$work/ours"); kate $(stats <"$work/theirs")"
  echo "  ratio ours / kate: $(stats <"$work/ratios")"
  echo "  ours, first coloured frame after opening, ms: $(stats <"$work/colour")"
done
