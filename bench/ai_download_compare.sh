#!/usr/bin/env bash
# Downloads a 2 GB model from a fake hub on 127.0.0.1 with the engine's model download and with
# `curl -o`, alternated pair by pair (ours, curl, curl, ours, ...), and prints the ratios of the
# times (ours / curl; below 1 means faster). The hub generates its body, and each downloaded file
# is deleted right after its run, so at most one 2 GB file is on disk at a time.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${KELTO_BENCH_PAIRS:-6}"
bytes="${KELTO_BENCH_BYTES:-2147483648}"
work="$(mktemp -d "${TMPDIR:-/tmp}/bench-ai-download.XXXXXX")"

cmake --preset bench >/dev/null
cmake --build --preset bench --target bench-ai-download -- -j8 >/dev/null
tool="$root/build/bench/bench/bench-ai-download"

"$tool" serve "$bytes" >"$work/port" &
hub=$!
trap 'kill "$hub" 2>/dev/null || true; rm -rf "$work"' EXIT
while [[ ! -s "$work/port" ]]; do sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/port")/Qwen/model/resolve/main/model.gguf"

ours() {
  "$tool" download "$url" "$work/ours"
  rm -rf "$work/ours"
}
theirs() {
  local start end
  start=$(date +%s.%N)
  curl -s -o "$work/curl.gguf" "$url"
  end=$(date +%s.%N)
  rm -f "$work/curl.gguf"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' 
}

ratios=()
for ((i = 0; i < pairs; i++)); do
  if ((i % 2 == 0)); then
    a=$(ours); b=$(theirs)
  else
    b=$(theirs); a=$(ours)
  fi
  printf 'pair %d: ours %.3f s, curl %.3f s\n' "$i" "$a" "$b"
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f\n", a / b }')")
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '{ r[NR] = $1 } END {
  printf "ratio ours/curl over %d pairs: min %.3f  median %.3f  max %.3f\n", NR, r[1], (NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2), r[NR] }'
