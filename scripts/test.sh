#!/usr/bin/env bash
# Installs what the program and its Linux tests need, builds every library with the sanitizers and
# runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh test
cmake --preset debug
cmake --build --preset debug
ctest --preset debug
