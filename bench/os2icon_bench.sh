#!/usr/bin/env bash
# Times os2icon on large libraries: a contact sheet of a 1,000-icon library and the pictures of
# every entry of a 10,000-icon library. See bench/os2icon_bench.py for how it measures.
#
#   bash bench/os2icon_bench.sh               REPEAT=9 bash bench/os2icon_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make python3 "${TESSALY_BUILD_PACKAGES[@]}"

cmake -S . -B build/bench-os2icon -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF >/dev/null
cmake --build build/bench-os2icon --target os2icon glyphbox -j2 >/dev/null
exec python3 bench/os2icon_bench.py "$PWD/build/bench-os2icon/converter/os2icon" \
  "$PWD/build/bench-os2icon/librarian/glyphbox" "$PWD/tests/data/os2-icons" "${REPEAT:-5}"
