#!/usr/bin/env bash
# The program names at start only libraries its window needs: libcurl and libzip, with the
# compression and crypto libraries they bring, are opened on first use.
set -euo pipefail
kelto="$1"
needed="$(readelf -d "$kelto" | grep NEEDED)"
echo "$needed"
for library in libcurl libzip; do
  if grep -q "\[$library" <<<"$needed"; then echo "$library is loaded at start"; exit 1; fi
done
