#!/usr/bin/env bash
# Builds and runs every test: the normal build, the AddressSanitizer+UndefinedBehaviorSanitizer
# build, and a short bounded run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
tessaly_need cmake g++ make libgtest-dev libbenchmark-dev clang libclang-rt-dev tmux zip unzip python3 \
  "${TESSALY_BUILD_PACKAGES[@]}" pngcheck imagemagick

jobs=$(nproc)
status=0

run_suite() {
  local dir=$1; shift
  echo "== build $dir"
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
  echo "== test $dir"
  (cd "$dir" && ctest --output-on-failure -j"$jobs") || status=1
}

run_suite build/release -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE=ON

echo "== fuzz"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSALY_FUZZ=ON -DTESSALY_TESTS=OFF >/dev/null
cmake --build build/fuzz --target all_fuzzers -j"$jobs" >/dev/null
fuzz_seconds=${TESSALY_FUZZ_SECONDS:-20}
fuzzed=0
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  if "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
       "$corpus" $seeds >"build/fuzz/$name.log" 2>&1; then
    echo "fuzz $name: no findings in ${fuzz_seconds}s"
    fuzzed=$((fuzzed + 1))
  else
    echo "fuzz $name: FINDING"; tail -n 40 "build/fuzz/$name.log"; status=1
  fi
done
echo "fuzz targets run: $fuzzed"

exit $status
