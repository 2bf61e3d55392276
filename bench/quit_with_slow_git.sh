#!/usr/bin/env bash
# Start-and-quit with slow git: opens a repository whose core.fsmonitor hook sleeps (12 s by
# default), so the start-up scan's "git status" hangs, lets the window paint its first frame and
# quit, and times the whole process. Prints min / median / max wall time, and the git processes
# left running once the program has exited. Given a second build of the program (an older one, to
# compare), times it the same way and prints the ratio of the medians.
# Usage: bash bench/quit_with_slow_git.sh [runs] [other-kelto-binary]   (builds the release preset first)
# The window opens under Xvfb when xvfb-run is installed, else on the offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
other="${2:-}"
hook_seconds="${KELTO_BENCH_HOOK_SECONDS:-12}"
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release --target kelto >/dev/null
kelto="$root/build/release/kelto-app/kelto"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
repo="$work/ws/slow-repo"
mkdir -p "$repo"
git -C "$repo" init -q -b main
echo one >"$repo/a.txt"
git -C "$repo" add a.txt
git -C "$repo" -c user.name=bench -c user.email=bench@kelto.invalid commit -q -m one
# The hook notes its process id, so what is left of it can be found and ended by id.
printf '#!/bin/sh\necho $$ >>"%s"\nexec sleep %s\n' "$work/hook-pids" "$hook_seconds" >"$work/fsmonitor-hook"
touch "$work/hook-pids"
chmod +x "$work/fsmonitor-hook"
git -C "$repo" config core.fsmonitor "$work/fsmonitor-hook"

source "$root/bench/run_window.sh"

# Milliseconds of one start-and-quit.
time_one() {
  local binary="$1" start end
  rm -rf "$work/config"
  start=$(date +%s%N)
  XDG_CONFIG_HOME="$work/config" KELTO_EXIT_AFTER_FIRST_FRAME=1 run_window "$binary" "$work/ws" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# "min median max" of the millisecond figures on standard input.
summary() {
  sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); med = NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2; print v[1], med, v[NR] }'
}

# Runs the binary `runs` times and prints its figures; the median goes to the named file.
report() {
  local label="$1" binary="$2" figures left
  figures=$(for _ in $(seq "$runs"); do time_one "$binary"; done | summary)
  # The hook of an abandoned scan would run on after the program: count what is left of it.
  left=0
  while read -r pid; do
    # A zombie has ended; only its reaping is left (to init, which may be slow to do it).
    state=$(ps -o stat= -p "$pid" 2>/dev/null || true)
    if [[ -n "$state" && "$state" != Z* ]]; then
      left=$((left + 1))
      kill "$pid" 2>/dev/null || true
    fi
  done <"$work/hook-pids"
  : >"$work/hook-pids"
  read -r min med max <<<"$figures"
  echo "$label start-and-quit: min $min ms, median $med ms, max $max ms; hook processes left: $left"
  echo "$med" >"$work/$label.median"
}

echo "runs: $runs; fsmonitor hook sleeps ${hook_seconds} s"
report this "$kelto"
if [[ -n "$other" ]]; then
  report other "$other"
  awk -v a="$(cat "$work/other.median")" -v b="$(cat "$work/this.median")" \
    'BEGIN { printf "ratio of medians (other / this): %.1f\n", a / b }'
fi
