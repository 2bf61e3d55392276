#!/usr/bin/env bash
# Workspace listing and content search beside ripgrep, as whole processes on the same trees with
# the same filters: hidden files, ".ignore" files, ".gitignore" and "info/exclude" inside a
# repository, the global excludes file never, the pruned folder names, links not followed, the
# 2 MiB size limit, and binary files (a NUL byte) skipped as rg does without "-uuu".
# Each row gives the wall time and the processor time (user + system) of both, and their ratios.
# Usage: bash bench/compare_rg.sh [pairs]   (trees are kept under $KELTO_BENCH_DIR, default /tmp)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${1:-21}"
work="${KELTO_BENCH_DIR:-${TMPDIR:-/tmp}/bench-search}"
command -v rg >/dev/null || { echo "rg is not installed (apt-get install ripgrep)" >&2; exit 1; }

cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench --target search_driver >/dev/null
# KELTO_SEARCH_DRIVER names another build of the driver, such as one of an earlier commit.
driver="${KELTO_SEARCH_DRIVER:-$root/build/bench/bench/search_driver}"
"$root/bench/make_search_trees.sh" "$work"

pruned=(node_modules .next .nuxt dist build out target bin obj .git .vs .idea __pycache__ .venv .cache .turbo)
rg_filters=(--hidden --no-ignore-global --no-config)
for name in "${pruned[@]}"; do rg_filters+=(--iglob "!$name/"); done
rg_search=(rg "${rg_filters[@]}" --max-filesize 2M -F -n --no-heading --color never)

compare() { python3 "$root/bench/compare_pairs.py" "$1" "$pairs" - "$2" "$3"; }

for tree in search-tree list-tree; do
  # Not only as many files: the same files.
  if ! diff <("$driver" list "$work/$tree" | sort) <(rg --files "${rg_filters[@]}" "$work/$tree" | sort) >/dev/null; then
    echo "listing $tree: ours and rg list different files" >&2; exit 1
  fi
  files=$("$driver" list "$work/$tree" | wc -l)
  compare "list $tree ($files files) vs rg --files" "'$driver' list '$work/$tree'" "rg --files ${rg_filters[*]@Q} '$work/$tree'"
done

tree="$work/search-tree"
echo "search tree: $(du -sb "$tree" | cut -f1 | awk '{printf "%.0f MB", $1/1e6}'), $("$driver" list "$tree" | wc -l) files"
absent=kelto_no_such_string_zq
compare "search, no hit" "'$driver' search '$tree' $absent" "${rg_search[*]@Q} $absent '$tree'"
compare "search -i, no hit" "'$driver' search '$tree' $absent -i" "${rg_search[*]@Q} -i $absent '$tree'"
# "Copyright" has its hits early in the walk; "return" and "TODO" are dense, so the first 250 in
# walk order are settled after a few hundred files.
for query in Copyright return TODO; do
  compare "search '$query', 250 hits vs rg | head -n 250" "'$driver' search '$tree' $query 250" \
    "${rg_search[*]@Q} $query '$tree' | head -n 250"
done
compare "search 'TODO', every hit" "'$driver' search '$tree' TODO" "${rg_search[*]@Q} TODO '$tree'"
