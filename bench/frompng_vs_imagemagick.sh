#!/usr/bin/env bash
# os2icon frompng of a 4096 x 4096 picture beside ImageMagick's convert making the same four
# sizes. See bench/frompng_vs_imagemagick.py for how it measures.
#
#   bash bench/frompng_vs_imagemagick.sh      REPEAT=9 bash bench/frompng_vs_imagemagick.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make python3 imagemagick "${TESSALY_BUILD_PACKAGES[@]}"

cmake -S . -B build/bench-os2icon -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF >/dev/null
cmake --build build/bench-os2icon --target os2icon -j2 >/dev/null
exec python3 bench/frompng_vs_imagemagick.py "$PWD/build/bench-os2icon/converter/os2icon" \
  "${REPEAT:-5}"
