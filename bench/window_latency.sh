#!/usr/bin/env bash
# What a user waits for in the real window: Kelto (release build) and kate, each started under
# Xvfb on the same files, driven by real key events, timed from key press to the window's next
# drawing. Pairs alternate (Kelto, kate, kate, Kelto, ...). Rows:
#   small_key     a keystroke (a letter, then Backspace, in turn) in a small TypeScript file
#   big_key       the same in a 10 MB TypeScript file, at its start
#   big_pagedown  PageDown in that file
#   json_end_key / json_start_key   a keystroke at the end / start of a 2.3 MB one-line JSON file
#                 (kate opens that file read-only, so it has no figure there)
#   quick_key     each keystroke typed into quick open on a 22,270-file workspace
# and two opening figures:
#   first_frame   start to the first drawing on a 10,000-file folder, beside a bare Qt window
#   open_big      Enter in quick open on the 10 MB file to the first drawing that shows it in colour
# How the window is found and which drawing counts: see bench/window_probe.c (every new top-level
# window gets an XDamage object; the first that draws carrying the started process's _NET_WM_PID
# is the program's; after each key press, the first damage the server reports on it counts).
# Prints min / median / max of the absolute times (ms, every key of every run) and of the ratios
# Kelto / kate (and Kelto / bare window) of each pair's medians.
# kate is installed from Debian only to be timed. Usage: bash bench/window_latency.sh [pairs]
# (KELTO=path/to/kelto times that binary instead of building the release preset's; KEYS=n sets the
# timed keys per row and run, 12 by default; ONLY="edit start quick_open" keeps some of the three
# groups of rows: the editing rows, the first frames, quick open.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${1:-5}"
keys="${KEYS:-12}"

need=()
command -v kate >/dev/null || need+=(kate)
command -v Xvfb >/dev/null || need+=(xvfb)
[[ -e /usr/include/X11/extensions/XTest.h ]] || need+=(libxtst-dev)
[[ -e /usr/include/X11/extensions/Xdamage.h ]] || need+=(libxdamage-dev)
((${#need[@]} == 0)) || apt-get install -y -q "${need[@]}" >/dev/null
kelto="${KELTO:-$root/build/release/kelto-app/kelto}"
if [[ -z "${KELTO:-}" ]]; then
  cmake --preset release -S "$root" >/dev/null
  cmake --build --preset release --target kelto -- -j6 >/dev/null
fi

work="$(mktemp -d)"
xvfb=""
trap '[[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
cc -O2 -o "$work/probe" "$root/bench/window_probe.c" -lX11 -lXtst -lXdamage
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/bare" "$root/bench/bare_qt_window.cpp" $(pkg-config --cflags --libs Qt6Widgets)

# The files: TypeScript of many small interfaces and functions, and one line of JSON.
make_typescript() {
  awk -v target="$1" 'BEGIN { size = 0; for (i = 0; size < target; i++) {
    s = sprintf("export interface Record%d {\n  id: number;\n  name: string;\n}\n\n/** Loads record %d. */\nexport async function load%d(id: number): Promise<Record%d> {\n  const url = `/api/items/${id}`;\n  const response = await fetch(url, { method: \"GET\" });\n  if (!response.ok) {\n    throw new Error(\"failed \" + id);\n  }\n  return (await response.json()) as Record%d;\n}\n\n", i, i, i, i, i);
    printf "%s", s; size += length(s) } }'
}
mkdir -p "$work/files" "$work/folder" "$work/workspace"
make_typescript 6000 >"$work/files/small.ts"
make_typescript 10000000 >"$work/files/big.ts"
python3 - "$work/files/oneline.json" <<'PY'
import json, sys
item = lambda i: {"id": i, "name": f"item {i}", "tags": ["a", "b"], "price": i * 1.5, "ok": i % 2 == 0}
count = 2300000 // len(json.dumps(item(10000), separators=(",", ":")))
open(sys.argv[1], "w").write(json.dumps({"items": [item(i) for i in range(count)]}, separators=(",", ":")))
PY
# 10,000 small files, 100 folders of 100.
for d in $(seq -w 0 99); do
  mkdir -p "$work/folder/dir$d"
  for f in $(seq -w 0 99); do echo "line $f" >"$work/folder/dir$d/file$f.txt"; done
done
# 22,270 empty files named as files under /usr are, taken evenly over the whole of it.
(cd /usr && find . -type f 2>/dev/null | sed 's|^\./||') >"$work/usr-paths.txt"
python3 - "$work/usr-paths.txt" "$work/workspace" 22270 <<'PY'
import os, sys
paths = open(sys.argv[1]).read().split("\n")[:-1]
want = int(sys.argv[3])
step = max(1, len(paths) / want)
for i in range(min(want, len(paths))):
    path = os.path.join(sys.argv[2], paths[int(i * step)])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "w").close()
PY

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# "type, then delete it", KEYS times in all: the file ends as it began.
edits() { for i in $(seq "$keys"); do if ((i % 2)); then printf ' a'; else printf ' BackSpace'; fi; done; }
pagedowns() { for _ in $(seq "$keys"); do printf ' Next'; done; }
open_file() { echo "key ctrl+p;idle 300;type $1;sleep 300;idle 300;key Return;sleep 1500;idle 300"; }

probe() { "$work/probe" "$@" 2>/dev/null; }
# Every run starts with a fresh configuration; "tool label ms" lines go to the results. Only the
# runs on the 10,000-file folder and of the bare window keep their first frame.
run() {
  local tool="$1"
  shift
  rm -rf "$work/config" && mkdir -p "$work/config"
  XDG_CONFIG_HOME="$work/config" probe "$@" | grep -v '^first_frame' | sed "s/^/$tool /" >>"$work/results" ||
    echo "a $tool run failed" >&2
  rm -f "$work/files"/.*.kate-swp  # kate leaves them when killed
}
kelto_edit() {
  run kelto "sleep 1000;idle 300;$(open_file small.ts);time small_key$(edits);$(open_file big.ts);time big_key$(edits);time big_pagedown$(pagedowns);$(open_file oneline.json);key ctrl+End;idle 300;time json_end_key$(edits);key ctrl+Home;idle 300;time json_start_key$(edits)" \
    -- "$kelto" "$work/files"
  run kelto "sleep 1000;idle 300;key ctrl+p;idle 300;type big.ts;sleep 300;idle 300;coloured open_big Return" -- "$kelto" "$work/files"
}
kate_edit() {
  run kate "sleep 1000;idle 300;time small_key$(edits)" -- kate -n -qwindowgeometry 1360x860+0+0 "$work/files/small.ts"
  run kate "sleep 3000;idle 300;time big_key$(edits);time big_pagedown$(pagedowns)" -- kate -n -qwindowgeometry 1360x860+0+0 "$work/files/big.ts"
}
kelto_quick_open() {
  run kelto "sleep 2000;idle 300;key ctrl+p;idle 300;chars quick_key docreadme;key Escape;idle 300;key ctrl+p;idle 300;chars quick_key pyinit" \
    -- "$kelto" "$work/workspace"
}
start() {
  local tool="$1"
  shift
  rm -rf "$work/config" && mkdir -p "$work/config"
  XDG_CONFIG_HOME="$work/config" probe "idle 100" -- "$@" | sed "s/^/$tool /" >>"$work/results"
}
kelto_start() { start kelto "$kelto" "$work/folder"; }
bare_start() { start bare "$work/bare"; }

wanted() { [[ -z "${ONLY:-}" || " $ONLY " == *" $1 "* ]]; }

: >"$work/results"
for i in $(seq "$pairs"); do
  echo "pair $i of $pairs" >&2
  if ((i % 2)); then
    if wanted edit; then kelto_edit && kate_edit; fi
    if wanted start; then kelto_start && bare_start; fi
  else
    if wanted edit; then kate_edit && kelto_edit; fi
    if wanted start; then bare_start && kelto_start; fi
  fi
  if wanted quick_open; then kelto_quick_open; fi
  echo "pair_end" >>"$work/results"
done

python3 - "$work/results" <<'PY'
import statistics, sys
runs, current = [], {}
for line in open(sys.argv[1]):
    words = line.split()
    if words == ["pair_end"]:
        runs.append(current)
        current = {}
        continue
    tool, label, ms = words[0], words[1], float(words[2])
    current.setdefault((tool, label), []).append(ms)
def figures(values, digits=1):
    v = sorted(values)
    return f"min {v[0]:7.{digits}f}  median {statistics.median(v):7.{digits}f}  max {v[-1]:7.{digits}f}"
rows = ["small_key", "big_key", "big_pagedown", "json_end_key", "json_start_key", "quick_key", "open_big", "first_frame"]
print(f"{len(runs)} pairs; times in ms from key press (or process start) to the window's next drawing")
for row in rows:
    for tool in ("kelto", "kate", "bare"):
        values = [ms for run in runs for ms in run.get((tool, row), []) if ms >= 0]
        if values:
            print(f"{row:15} {tool:6} {figures(values)}  ({len(values)} timings)")
    peer = "bare" if row == "first_frame" else "kate"
    ratios = [statistics.median(run[("kelto", row)]) / statistics.median(run[(peer, row)])
              for run in runs if ("kelto", row) in run and (peer, row) in run]
    if ratios:
        print(f"{row:15} kelto / {peer:4} ratio {figures(ratios, 2)}")
missed = sum(1 for run in runs for values in run.values() for ms in values if ms < 0)
if missed:
    print(f"{missed} key presses drew nothing within 5 s")
PY
