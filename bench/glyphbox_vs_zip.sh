#!/usr/bin/env bash
# Times glyphbox against zip/unzip (and tar with compress, where installed) on the same corpus of
# real icon files: add all, list, extract all, extract one, delete one; the library's size against
# the zip file's; and glyphbox's content sort with its peak memory. See bench/glyphbox_vs_zip.py for
# how it measures.
#
#   bash bench/glyphbox_vs_zip.sh [N...]        default: 1000 10000
#   REPEAT=9 bash bench/glyphbox_vs_zip.sh 10000
#   LARGE_SORT=10000 bash bench/glyphbox_vs_zip.sh 1000     also sorts 10000 icons of 25000 bytes
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make zip unzip python3

cmake -S . -B build/bench-glyphbox -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF >/dev/null
cmake --build build/bench-glyphbox --target glyphbox -j2 >/dev/null
exec python3 bench/glyphbox_vs_zip.py "$PWD/build/bench-glyphbox/librarian/glyphbox" "$PWD/tests/data/os2-icons" \
  "${REPEAT:-5}" "$@"
