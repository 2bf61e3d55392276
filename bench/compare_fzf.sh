#!/usr/bin/env bash
# Quick-open ranking beside fzf, as whole processes: both read the same path list on standard
# input and print every matching path, best first (the line counts are checked to agree).
# Usage: bash bench/compare_fzf.sh [pairs]   (inputs are kept under $KELTO_BENCH_DIR, default /tmp)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${1:-21}"
work="${KELTO_BENCH_DIR:-${TMPDIR:-/tmp}/bench-search}"
command -v fzf >/dev/null || { echo "fzf is not installed (apt-get install fzf)" >&2; exit 1; }

cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench --target search_driver >/dev/null
# KELTO_SEARCH_DRIVER names another build of the driver, such as one of an earlier commit.
driver="${KELTO_SEARCH_DRIVER:-$root/build/bench/bench/search_driver}"
"$root/bench/make_search_trees.sh" "$work"

for count in 25000 100000; do
  for query in config "include hpp" "share doc copy"; do
    python3 "$root/bench/compare_pairs.py" "rank $count paths '$query' vs fzf --filter" "$pairs" "$work/paths-$count.txt" \
      "'$driver' rank '$query'" "fzf --filter '$query'"
  done
done
