#!/usr/bin/env bash
# Times the search core beside ripgrep and fzf on the same inputs, in one run, and prints the
# ratios (ours / theirs; below 1 means faster). The trees are made under $KELTO_BENCH_DIR
# (default: a folder in /tmp) and kept for the next run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="${KELTO_BENCH_DIR:-${TMPDIR:-/tmp}/bench-search}"
runs="${KELTO_BENCH_RUNS:-11}"

if ! command -v rg >/dev/null || ! command -v fzf >/dev/null; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y -q ripgrep fzf
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target bench-search -- -j6 >/dev/null

mkdir -p "$work"
# The quick-open index: files under /usr, relative to it.
if [[ ! -s "$work/paths-25000.txt" ]]; then
  (cd /usr && find . -type f 2>/dev/null | sed 's|^\./||' >"$work/paths-all.txt") || true
  head -n 100000 "$work/paths-all.txt" >"$work/paths-100000.txt"
  head -n 25000 "$work/paths-all.txt" >"$work/paths-25000.txt"
fi
# A git repository of small files with node_modules folders and .gitignore files at two levels.
if [[ ! -d "$work/list-tree" ]]; then
  python3 - "$work/list-tree" <<'PY'
import os, subprocess, sys
top = sys.argv[1]
os.makedirs(top)
subprocess.run(["git", "init", "-q", top], check=True)
open(os.path.join(top, ".gitignore"), "w").write("node_modules/\n*.log\nbuild/\n")
def touch(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w").write("x\n")
for p in range(50):
    pkg = os.path.join(top, "packages", f"pkg{p}")
    open(os.path.join(os.makedirs(pkg, exist_ok=True) or pkg, ".gitignore"), "w").write("*.tmp\n!keep.tmp\n")
    for m in range(20):
        for f in range(55):
            touch(os.path.join(pkg, "src", f"module{m}", f"file{f}.ts"))
        touch(os.path.join(pkg, "src", f"module{m}", "debug.log"))
        touch(os.path.join(pkg, "src", f"module{m}", "scratch.tmp"))
    for d in range(10):
        for f in range(60):
            touch(os.path.join(pkg, "node_modules", f"dep{d}", "lib", f"index{f}.js"))
    for f in range(20):
        touch(os.path.join(pkg, "build", f"out{f}.js"))
PY
fi
# At least 150 MB of headers and Python sources (with __pycache__ folders that the walk prunes).
if [[ ! -d "$work/search-tree" ]]; then
  mkdir -p "$work/search-tree"
  cp -r /usr/include "$work/search-tree/include"
  cp -r /usr/lib/python3 "$work/search-tree/python"
fi

# The same restriction for ripgrep: the folders the walk prunes, and the size limit.
pruned=(node_modules .next .nuxt dist build out target bin obj .git .vs .idea __pycache__ .venv .cache .turbo)
prune_globs=()
for name in "${pruned[@]}"; do prune_globs+=(--iglob "!$name/"); done

export KELTO_BENCH_PATHS="$work/paths-100000.txt" KELTO_BENCH_LIST_TREE="$work/list-tree"
export KELTO_BENCH_SEARCH_TREE="$work/search-tree"

# Each row alternates rounds of ours and theirs, so a machine whose load changes meanwhile
# affects both sides alike; every figure is a median.
python3 - "$root/build/bench/bench/bench-search" "$work" "$runs" "${prune_globs[@]}" <<'PY'
import json, statistics, subprocess, sys, time
bench, work, runs, globs = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
rounds = 3

def ours_ms(name, counter=None):
    out = subprocess.run([bench, f"--benchmark_filter=^{name}/", "--benchmark_repetitions=3",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    runs_ = [b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"]
    return runs_[0]["real_time"], (runs_[0].get(counter) if counter else None)

def theirs_ms(command, stdin_path=None):
    times = []
    for i in range(runs // rounds + 2):
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if i:  # the first run warms the caches
            times.append((time.perf_counter() - start) * 1000)
    return times

def compare(what, name, tool, command, stdin_path=None, counter=None):
    mine, theirs, count = [], [], None
    for _ in range(rounds):
        ms, count = ours_ms(name, counter)
        mine.append(ms)
        theirs += theirs_ms(command, stdin_path)
    return (what, statistics.median(mine), tool, statistics.median(theirs)), count

rows = []
queries = {"config": "config", "include_hpp": "include hpp", "share_doc_copy": "share doc copy"}
for size, label in ((25000, "25k"), (100000, "100k")):
    for key, query in queries.items():
        rows.append(compare(f"fuzzy_rank_files {label} '{query}'", f"fuzzy_rank/{label}/{key}",
                            "fzf --filter", ["fzf", "--filter", query], f"{work}/paths-{size}.txt")[0])
rg_files = ["rg", "--files", "--hidden", *globs, f"{work}/list-tree"]
row, files = compare("list_workspace_files", "list_files", "rg --files --hidden", rg_files, counter="files")
rows.append(row)
listed = subprocess.run(rg_files, capture_output=True).stdout.count(b"\n")
dropped, _ = ours_ms("drop_file_list")
for name, flags in (("case_sensitive", []), ("ignore_case", ["-i"])):
    rows.append(compare(f"search_in_workspace {name}", f"search_absent/{name}", "rg -uuu " + " ".join(flags),
                        ["rg", "-uuu", "--max-filesize", "2M", "-F", *flags, *globs, "kelto_no_such_string_zq",
                         f"{work}/search-tree"])[0])

print(f"{'ours':44} {'ms':>9}   {'theirs':22} {'ms':>9}   ratio")
for what, mine, tool, theirs in rows:
    print(f"{what:44} {mine:9.2f}   {tool:22} {theirs:9.2f}   {mine / theirs:5.2f}")
print(f"files listed: ours {int(files)}, rg {listed}; dropping our list afterwards takes {dropped:.2f} ms more (timed apart)")
size = subprocess.run(["du", "-sb", f"{work}/search-tree"], capture_output=True, text=True).stdout.split()[0]
print(f"search tree: {int(size) / 1e6:.0f} MB; fzf and rg times are whole-process wall times (start-up and input included)")
PY
