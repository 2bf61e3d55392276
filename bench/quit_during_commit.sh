#!/usr/bin/env bash
# Quitting while a commit runs: the program commits a staged file of a repository whose pre-commit
# hook sleeps (3 s by default) and quits once the hook has started. Prints, over the runs, how soon
# after quitting the window was hidden, how long the process stayed after quitting (it stays,
# unseen, until the commit is made), whether every commit was made, and the lock files left.
# Usage: bash bench/quit_during_commit.sh [runs]   (builds the bench preset first)
# The window opens under Xvfb when xvfb-run is installed, else on the offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
hook_seconds="${KELTO_BENCH_HOOK_SECONDS:-3}"
cmake --preset bench -S "$root" >/dev/null
cmake --build --preset bench --target bench-quit-during-commit >/dev/null
probe="$root/build/bench/bench/bench-quit-during-commit"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

source "$root/bench/run_window.sh"

# One run: "<ms to hide> <ms the process stayed> <commit made: 1/0> <lock files left>".
time_one() {
  local repo="$work/ws/repo" out end
  rm -rf "$work/ws" "$work/config" "$work/hook-started"
  mkdir -p "$repo"
  git -C "$repo" init -q -b main
  git -C "$repo" config user.name bench
  git -C "$repo" config user.email bench@kelto.invalid
  echo one >"$repo/a.txt"
  git -C "$repo" add a.txt
  git -C "$repo" commit -q -m one
  echo two >>"$repo/a.txt"
  git -C "$repo" add a.txt
  printf '#!/bin/sh\ntouch "%s"\nsleep %s\n' "$work/hook-started" "$hook_seconds" >"$repo/.git/hooks/pre-commit"
  chmod +x "$repo/.git/hooks/pre-commit"
  out=$(XDG_CONFIG_HOME="$work/config" run_window "$probe" "$work/ws" "$work/hook-started" 2>/dev/null)
  end=$(date +%s%N)
  local quit hidden
  quit=$(awk '/^quit-at-ns/ { print $2 }' <<<"$out")
  hidden=$(awk '/^hidden-at-ns/ { print $2 }' <<<"$out")
  local made=0
  [[ "$(git -C "$repo" log -1 --format=%s)" == bench ]] && made=1
  echo $(((hidden - quit) / 1000000)) $(((end - quit) / 1000000)) "$made" "$(find "$repo/.git" -name '*.lock' | wc -l)"
}

results=$(for _ in $(seq "$runs"); do time_one; done)
echo "runs: $runs; pre-commit hook sleeps ${hook_seconds} s; quit as soon as the hook has started"
# "min median max" of column $1 of the results.
column_summary() {
  awk -v c="$1" '{ print $c }' <<<"$results" | sort -n |
    awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); printf "min %d ms, median %d ms, max %d ms", v[1], v[m], v[NR] }'
}
echo "window hidden after quit: $(column_summary 1)"
echo "process stayed after quit: $(column_summary 2)"
awk '{ made += $3; locks += $4 } END { printf "commits made: %d of %d; lock files left: %d\n", made, NR, locks }' <<<"$results"
