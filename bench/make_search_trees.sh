#!/usr/bin/env bash
# Makes the inputs of the search comparisons under the given folder, once; later runs reuse them.
#   list-tree       a git repository of small files with node_modules folders, build folders and
#                   .gitignore files at two levels
#   search-tree     headers, Python sources (with __pycache__ folders that the walks prune) and
#                   package documentation
#   paths-N.txt     N file paths under /usr, one a line, for quick-open ranking
set -euo pipefail
work="$1"
mkdir -p "$work"
if [[ ! -s "$work/paths-100000.txt" ]]; then
  (cd /usr && find . -type f 2>/dev/null | sed 's|^\./||' >"$work/paths-all.txt") || true
  head -n 100000 "$work/paths-all.txt" >"$work/paths-100000.txt"
  head -n 25000 "$work/paths-all.txt" >"$work/paths-25000.txt"
fi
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
    os.makedirs(pkg, exist_ok=True)
    open(os.path.join(pkg, ".gitignore"), "w").write("*.tmp\n!keep.tmp\n")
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
if [[ ! -d "$work/search-tree" ]]; then
  mkdir -p "$work/search-tree"
  cp -r /usr/include "$work/search-tree/include"
  cp -r /usr/lib/python3 "$work/search-tree/python"
  cp -r /usr/share/doc "$work/search-tree/doc"  # compressed files among them: binary
  # rg --files leaves links out and the index keeps links to files: the trees hold none.
  find "$work/search-tree" -type l -delete
fi
if [[ ! -e "$work/search-tree.utf8" ]]; then
  # rg searches text files that are not valid UTF-8 and the content search skips them: the tree
  # holds none, so that both find the same lines.
  python3 - "$work/search-tree" <<'PY'
import os, sys
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        path = os.path.join(folder, name)
        data = open(path, "rb").read(2 * 1024 * 1024 + 1)
        if b"\0" in data[:2048] or len(data) > 2 * 1024 * 1024:
            continue
        try:
            data.decode("utf-8")
        except UnicodeDecodeError:
            os.remove(path)
PY
  touch "$work/search-tree.utf8"
fi
