#!/usr/bin/env bash
# Builds glyphbox and runs it on the sample icons: a new library, every sample added, listed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make "${TESSALY_BUILD_PACKAGES[@]}"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=OFF >/dev/null
cmake --build build/release --target glyphbox -j"$(nproc)" >/dev/null
glyphbox="$PWD/build/release/librarian/glyphbox"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/icons/*.ico "$work"/
cd "$work"
"$glyphbox" samples *.ico
"$glyphbox" samples -v
