#!/usr/bin/env bash
# Installs what the program needs (and only that), builds Kelto optimised and starts it, optionally
# on a folder or workspace file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" run
cmake --preset release -S "$root" >/dev/null
cmake --build --preset release
exec "$root/build/release/kelto-app/kelto" "$@"
