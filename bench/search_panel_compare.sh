#!/usr/bin/env bash
# Enter in the search panel until its hits are painted, beside ripgrep on the same tree with the
# same filters (hidden files searched, the pruned folder names skipped, files over 2 MiB skipped,
# ASCII case ignored, fixed strings). Pairs alternate (ours, rg, rg, ours, ...) and the ratios
# (ours / rg) are printed as min / median / max, against rg's whole run and against the moment
# rg printed its first hit. The tree (>= 150 MB) is made under $KELTO_BENCH_DIR and kept.
# Usage: bash bench/search_panel_compare.sh [pairs] [query...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${KELTO_BENCH_DIR:-${TMPDIR:-/tmp}/kelto-bench-search-ui}"
pairs="${1:-10}"
shift || true
queries=("$@")
[[ ${#queries[@]} -gt 0 ]] || queries=(sched_setaffinity socket)

command -v rg >/dev/null || { echo "needs ripgrep (apt-get install ripgrep)" >&2; exit 1; }
cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench --target bench-search-ui >/dev/null
if [[ ! -d "$work/search-tree" ]]; then
  mkdir -p "$work/search-tree"
  cp -r /usr/include "$work/search-tree/include"
  cp -r /usr/lib/python3 "$work/search-tree/python"
fi
pruned=(node_modules .next .nuxt dist build out target bin obj .git .vs .idea __pycache__ .venv .cache .turbo)
globs=()
for name in "${pruned[@]}"; do globs+=(--iglob "!$name/"); done

python3 - "$root/build/bench/bench/bench-search-ui" "$work/search-tree" "$pairs" "${queries[@]}" -- "${globs[@]}" <<'PY'
import json, os, statistics, subprocess, sys, time
bench, tree, pairs = sys.argv[1], sys.argv[2], int(sys.argv[3])
rest = sys.argv[4:]
queries, globs = rest[:rest.index("--")], rest[rest.index("--") + 1:]

def ours(query):
    env = dict(os.environ, KELTO_BENCH_SEARCH_TREE=tree, KELTO_BENCH_QUERY=query, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([bench, "--benchmark_filter=BM_SearchEnterToPaint", "--benchmark_format=json"],
                         env=env, capture_output=True, text=True, check=True).stdout
    run = json.loads(out)["benchmarks"][0]
    return run["real_time"], int(run["hits"])

def rg(query):
    cmd = ["rg", "--hidden", "--no-heading", "-n", "-F", "-i", "--max-filesize", "2M", *globs, "--", query, tree]
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE)
    first = proc.stdout.readline()
    first_ms = (time.perf_counter() - start) * 1000
    lines = 1 + sum(1 for _ in proc.stdout) if first else 0
    proc.wait()
    return first_ms, (time.perf_counter() - start) * 1000, lines

def spread(values):
    return f"{min(values):.2f} / {statistics.median(values):.2f} / {max(values):.2f}"

for query in queries:
    ours(query), rg(query)  # warm the page cache for both
    ours_ms, rg_first, rg_all, ratio_all, ratio_first = [], [], [], [], []
    for i in range(pairs):
        order = ["ours", "rg"] if i % 2 == 0 else ["rg", "ours"]
        for side in order:
            if side == "ours":
                ms, hits = ours(query)
                ours_ms.append(ms)
            else:
                first, whole, lines = rg(query)
                rg_first.append(first)
                rg_all.append(whole)
        ratio_all.append(ours_ms[-1] / rg_all[-1])
        ratio_first.append(ours_ms[-1] / rg_first[-1])
    print(f"query {query!r}: ours {hits} hits (capped at 250), rg {lines} lines")
    print(f"  ours, Enter to painted hits (first = last):  median {statistics.median(ours_ms):.1f} ms")
    print(f"  rg, first hit printed:                        median {statistics.median(rg_first):.1f} ms")
    print(f"  rg, whole run:                                median {statistics.median(rg_all):.1f} ms")
    print(f"  ratio ours / rg whole run   (min / median / max): {spread(ratio_all)}")
    print(f"  ratio ours / rg first hit   (min / median / max): {spread(ratio_first)}")
PY
