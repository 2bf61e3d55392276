#!/usr/bin/env bash
# 50 MB of mixed text and colour escapes through a Kelto terminal session (PTY, reader thread,
# emulator, one snapshot at the end) beside xterm printing the same file under Xvfb, both on a
# 30 x 120 grid. Pairs alternate (ours, xterm, xterm, ours, ...); prints the wall times and the
# min / median / max of the ratio ours / xterm. Needs xterm and Xvfb (apt install xterm xvfb).
#   bash bench/terminal_compare.sh [pairs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pairs="${1:-6}"
cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench --target bench-terminal-cat >/dev/null
ours_bin="$root/build/bench/bench/bench-terminal-cat"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The same mix as the session benchmark: 16-colour, 256-colour, true-colour and bold runs.
python3 - "$work/mixed.txt" <<'PY'
import sys
out, size, i = [], 0, 0
while size < 50 << 20:
    line = (f"\x1b[3{i % 8}mbuild\x1b[0m step {i} of the project: "
            f"\x1b[38;5;{i % 256}mcompiling\x1b[0m src/module_{i % 97}.cpp "
            f"\x1b[1mok\x1b[0m \x1b[38;2;{i % 256};128;200mtrue\x1b[0m plain text to the end\r\n")
    out.append(line)
    size += len(line)
    i += 1
open(sys.argv[1], "w").write("".join(out))
PY

Xvfb :97 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:97
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

run_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
ours() { run_ms "$ours_bin" "$work/mixed.txt"; }
theirs() { run_ms xterm -geometry 120x30 -e cat "$work/mixed.txt"; }

ratios=()
for i in $(seq "$pairs"); do
  if ((i % 2)); then o=$(ours); t=$(theirs); else t=$(theirs); o=$(ours); fi
  echo "pair $i: kelto ${o} ms, xterm ${t} ms"
  ratios+=("$(python3 -c "print($o / $t)")")
done
python3 - "${ratios[@]}" <<'PY'
import statistics, sys
r = sorted(float(x) for x in sys.argv[1:])
print(f"ratio kelto / xterm: min {r[0]:.2f}, median {statistics.median(r):.2f}, max {r[-1]:.2f}")
PY
