#!/usr/bin/env bash
# Builds and runs every test twice: in the normal build (GCC), and in the AddressSanitizer+
# UndefinedBehaviorSanitizer build (clang), which also makes the fuzz targets for a short bounded
# run of each, and whose graphical desktop gets a minute of random actions (the monkey run,
# tests/desktop/gui/monkey). Checks that the tree is formatted, and installs the programs from
# the normal build and from its Debian package and runs them there.
#
# Every build folder gets every option this run relies on, whatever an earlier configure left in
# its cache. Each step says how long it took and how much processor time it used. The last line
# counts every test, fuzz target and check of the whole run, exactly as "N passed, N failed"; the
# exit status is 0 only when nothing failed.
#
# TESSALY_FUZZ_SECONDS sets how long each fuzz target runs (default 10).
cd "$(dirname "$0")/.." || exit 1
# shellcheck source=scripts/deps.sh
. scripts/deps.sh
set +e -uo pipefail

passed=0
failed=0
finished=0

# Runs at every exit: a run that stops early says so and counts as failed.
summary() {
  local status=$1
  if [ "$finished" -eq 0 ] && [ "$failed" -eq 0 ]; then
    echo "The test run stopped early (status $status)"
    failed=$((failed + 1))
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0
  exit 1
}
trap 'summary $?' EXIT

tessaly_need cmake g++ make libgtest-dev libbenchmark-dev clang libclang-rt-dev clang-format \
  tmux zip unzip python3 dpkg-dev file "${TESSALY_BUILD_PACKAGES[@]}" fonts-noto-color-emoji \
  pngcheck imagemagick xvfb xdotool \
  openbox libxcb1-dev "${TESSALY_DESKTOP_CHECK_PACKAGES[@]}" || exit 1

jobs=$(nproc)
root=$PWD
logs=$root/build/test-logs
scratch=$(mktemp -d)
# A run that stops half-way, by an error or a signal, takes the package it installed off the
# machine again (scripts/desktop-checks.sh).
trap 'status=$?; declare -F remove_checked_package >/dev/null && remove_checked_package
  rm -rf "$scratch"; summary $status' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$logs"

passes() {
  echo "ok: $1"
  passed=$((passed + 1))
}
fails() {
  echo "FAILED: $1"
  failed=$((failed + 1))
}
# check NAME COMMAND...: one check of the run, passed when the command succeeds.
check() {
  local name=$1
  shift
  if "$@"; then passes "$name"; else fails "$name"; fi
}
# The end of a log, for a step that failed.
show_log() {
  echo "--- last lines of $1:"
  tail -n "${2:-60}" "$1"
  echo "---"
}

# Processor time (user and system) of every program this script has waited for, in seconds:
# `times` in this shell (in a subshell it would count only the subshell).
cpu_seconds() {
  times >"$scratch/times"
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/);
                 printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$scratch/times"
}
step_name=""
# step NAME: ends the step before (with its time) and starts the next one.
step() {
  local cpu
  cpu_seconds >"$scratch/cpu"
  cpu=$(cat "$scratch/cpu")
  if [ -n "$step_name" ]; then
    echo "   ($step_name took $((SECONDS - step_start))s, $((cpu - step_cpu))s of processor time)"
  fi
  step_name=$1
  step_start=$SECONDS
  step_cpu=$cpu
  if [ -n "$step_name" ]; then echo "== $step_name"; fi
}

# build DIR TARGET CMAKE-OPTION...: configures DIR with exactly these options and builds TARGET.
build() {
  local dir=$1 target=$2
  shift 2
  local log
  log=$logs/$(basename "$dir").build.log
  : >"$log"
  # CMake throws away a cache made with another compiler, and with it the options given on the
  # same command line (demo.sh's build/release names c++, this run g++): such a folder starts
  # afresh.
  local arg cached wanted
  for arg in "$@"; do
    case $arg in
    -DCMAKE_CXX_COMPILER=*)
      cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null)
      wanted=$(command -v "${arg#*=}")
      if [ -n "$cached" ] && [ "$cached" != "$wanted" ]; then
        echo "$dir was configured with $cached: starting it afresh for $wanted" >>"$log"
        rm -rf "$dir"
      fi
      ;;
    esac
  done
  if cmake -S . -B "$dir" "$@" >>"$log" 2>&1 && configured_as_asked "$dir" "$@" >>"$log" 2>&1 &&
    cmake --build "$dir" --target "$target" -j"$jobs" >>"$log" 2>&1; then
    return 0
  fi
  fails "build of $dir"
  show_log "$log"
  return 1
}

# configured_as_asked DIR CMAKE-OPTION...: every -DNAME=VALUE option (but the compilers, which
# CMake keeps as full paths) stands so in DIR's cache.
configured_as_asked() {
  local dir=$1 arg name value
  shift
  for arg in "$@"; do
    [[ $arg == -D*=* ]] || continue
    name=${arg#-D}
    name=${name%%=*}
    value=${arg#*=}
    case $name in CMAKE_C_COMPILER | CMAKE_CXX_COMPILER) continue ;; esac
    if ! grep -qxF -- "$name:$(sed -n "s/^$name:\([A-Z]*\)=.*/\1/p" "$dir/CMakeCache.txt")=$value" \
      "$dir/CMakeCache.txt"; then
      echo "the configure of $dir did not keep $name=$value"
      return 1
    fi
  done
}

# Options that every build folder states, so that no cache left by another script can turn tests
# off or change how the code is built.
common=(-DTESSALY_WERROR=ON -DTESSALY_BENCH=OFF -DCMAKE_C_FLAGS= -DCMAKE_CXX_FLAGS=)
gnu=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)

# ctest_suite DIR [VARIABLE=VALUE...]: runs every test of the build folder DIR. Every test
# counts; a suite without tests fails. The tests get a temporary directory of their own, which
# must be empty again when they are done.
ctest_suite() {
  local dir=$1
  shift
  local name
  name=$(basename "$dir")
  local log=$logs/$name.ctest.log junit=$logs/$name.junit.xml tmp=$scratch/tmp-$name
  mkdir -p "$tmp"
  rm -f "$junit"
  (cd "$dir" && env TMPDIR="$tmp" "$@" ctest --no-tests=error --output-on-failure -j"$jobs" \
    --output-junit "$junit" >"$log" 2>&1)
  local status=$?
  local suite="" total=0 failures=0 skipped=0
  if [ -f "$junit" ]; then
    # The attributes of the one <testsuite> element, which ctest spreads over several lines.
    suite=$(head -c 2000 "$junit" | tr '\n\t' '  ' | grep -o '<testsuite [^>]*>' | head -n 1)
  fi
  total=$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$suite")
  failures=$(sed -n 's/.* failures="\([0-9]*\)".*/\1/p' <<<"$suite")
  skipped=$(sed -n 's/.* skipped="\([0-9]*\)".*/\1/p' <<<"$suite")
  total=${total:-0} failures=${failures:-0} skipped=${skipped:-0}
  passed=$((passed + total - failures - skipped))
  failed=$((failed + failures))
  echo "$dir: $((total - failures - skipped)) tests passed, $failures failed, $skipped skipped"
  if [ "$total" -eq 0 ] || { [ "$status" -ne 0 ] && [ "$failures" -eq 0 ]; }; then
    fails "ctest in $dir (status $status, $total tests)"
  fi
  [ "$status" -eq 0 ] || show_log "$log" 100
  local left
  left=$(find "$tmp" -mindepth 1 -maxdepth 1 | head -n 5)
  if [ -n "$left" ]; then
    fails "the tests of $dir leave nothing in the temporary directory"
    echo "$left"
  else
    passes "the tests of $dir leave nothing in the temporary directory"
  fi
}

# ---- the formatting of the tree -------------------------------------------------------------------

format_check() {
  local files
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
  else
    files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
  fi
  # shellcheck disable=SC2086
  clang-format --dry-run --Werror $files >"$logs/format.log" 2>&1 || {
    show_log "$logs/format.log" 40
    return 1
  }
}
step "format"
check "every C++ file is formatted as .clang-format says" format_check

# ---- the normal build, installed and packaged ---------------------------------------------------

step "build build/release"
release_built=0
build build/release all -DCMAKE_BUILD_TYPE=Release -DTESSALY_TESTS=ON -DTESSALY_FUZZ=OFF \
  -DTESSALY_SANITIZE=OFF -DTESSALY_QT5_PLUGIN=ON -DCMAKE_UNITY_BUILD=OFF "${gnu[@]}" "${common[@]}" && release_built=1
if [ "$release_built" -eq 1 ]; then
  step "test build/release"
  ctest_suite build/release
fi

# run_installed PREFIX: the installed glyphbox makes and lists a library of two sample icons, the
# installed qrxdesk, with nothing but its own installation to go by, opens an Icon Folder on it
# and lists it (as a script host, and with --gui on Qt's offscreen platform), and the installed
# os2icon describes, converts and draws the icons.
run_installed() {
  local prefix=$1 work page
  work=$(mktemp -d -p "$scratch")
  for page in glyphbox qrxdesk os2icon; do
    [ -f "$prefix/share/man/man1/$page.1.gz" ] || {
      echo "no man page $page.1.gz under $prefix"
      return 1
    }
  done
  if [ ! -f "$prefix/lib/tessaly/QRX.dll" ] || [ ! -f "$prefix/lib/tessaly/QRX.hlp" ]; then
    echo "no QRX.dll with QRX.hlp in $prefix/lib/tessaly"
    return 1
  fi
  cp samples/icons/disk.ico samples/icons/folder.ico "$work"/
  if ! (cd "$work" && "$prefix/bin/glyphbox" samples disk.ico folder.ico) >"$work/add.out" 2>&1 ||
    ! grep -qx "Adding icon folder.ico" "$work/add.out"; then
    cat "$work/add.out"
    return 1
  fi
  if ! "$prefix/bin/glyphbox" "$work/samples" -v >"$work/list.out" 2>&1 ||
    ! grep -q "^disk " "$work/list.out" || ! grep -q "^folder " "$work/list.out"; then
    cat "$work/list.out"
    return 1
  fi
  cat >"$work/list.qd" <<SCRIPT
create QRXFolder "Samples" in <WP_DESKTOP> setup "GLYPHBOXRARY=$work/samples.qrx"
open "Samples"
list "Samples"
SCRIPT
  local expected
  expected=$(printf '"Samples": contents view open\ndisk\tQRXTransIcon\t%s\nfolder\tQRXTransIcon\t%s' \
    "$(sha256sum "$work/disk.ico" | cut -c1-12)" "$(sha256sum "$work/folder.ico" | cut -c1-12)")
  if ! (cd "$work" && "$prefix/bin/qrxdesk" --desktop desk list.qd) >"$work/desk.out" 2>&1 ||
    [ "$(cat "$work/desk.out")" != "$expected" ]; then
    echo "qrxdesk printed:"
    cat "$work/desk.out"
    echo "instead of:"
    echo "$expected"
    return 1
  fi
  # The graphical desktop runs the same script on Qt's offscreen platform; `quit` ends it.
  printf 'quit\n' >>"$work/list.qd"
  if ! (cd "$work" && QT_QPA_PLATFORM=offscreen "$prefix/bin/qrxdesk" --gui --desktop gui-desk \
    list.qd) >"$work/gui.out" 2>"$work/gui.err" || [ "$(cat "$work/gui.out")" != "$expected" ]; then
    echo "qrxdesk --gui printed:"
    cat "$work/gui.out" "$work/gui.err"
    return 1
  fi
  # os2icon describes a sample icon, makes a PNG of it, and draws a sheet of the library (which
  # needs the font it names the icons with).
  if ! (cd "$work" && "$prefix/bin/os2icon" info disk.ico) >"$work/info.out" 2>&1 ||
    [ "$(head -n 1 "$work/info.out")" != "disk.ico: bitmap array of 2 members, 1498 bytes" ] ||
    [ "$(tail -n 1 "$work/info.out")" != "  sound" ]; then
    echo "os2icon info printed:"
    cat "$work/info.out"
    return 1
  fi
  if ! (cd "$work" && "$prefix/bin/os2icon" topng disk.ico -o disk.png &&
    "$prefix/bin/os2icon" sheet samples.qrx -o sheet.png) >"$work/png.out" 2>&1 ||
    ! pngcheck -q "$work/disk.png" "$work/sheet.png" >>"$work/png.out" 2>&1 ||
    [ "$(identify -format '%wx%h' "$work/disk.png")" != 32x32 ]; then
    echo "os2icon topng and sheet:"
    cat "$work/png.out"
    return 1
  fi
  # Nothing installed may lead back into the build.
  if grep -rlF "$root/build" "$prefix/bin" "$prefix/lib/tessaly" >"$work/leaks" 2>&1; then
    echo "these installed files name the build folder:"
    cat "$work/leaks"
    return 1
  fi
}

# desktop_files PREFIX: the desktop's files where Debian keeps them below PREFIX: file types,
# thumbnailer, desktop entry, the gdk-pixbuf loader and the Qt 6 and Qt 5 image plug-ins.
desktop_files() {
  local prefix=$1 file multiarch
  multiarch=$(gcc -print-multiarch)
  for file in share/mime/packages/tessaly.xml share/thumbnailers/tessaly.thumbnailer \
    share/applications/qrxdesk.desktop share/icons/hicolor/32x32/apps/tessaly-icon-folders.png \
    share/icons/hicolor/128x128/apps/tessaly-icon-folders.png \
    "lib/$multiarch/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-os2ico.so" \
    "lib/$multiarch/qt6/plugins/imageformats/libqos2ico.so" \
    "lib/$multiarch/qt5/plugins/imageformats/libqos2ico.so"; do
    [ -f "$prefix/$file" ] || {
      echo "not installed: $prefix/$file"
      return 1
    }
  done
}

install_check() {
  local prefix=$scratch/prefix
  cmake --install build/release --prefix "$prefix" >"$logs/install.log" 2>&1 || {
    show_log "$logs/install.log"
    return 1
  }
  desktop_files "$prefix" || return 1
  # An install outside a package refreshes the caches of its prefix itself.
  [ -f "$prefix/share/mime/image/x-os2-ico.xml" ] &&
    grep -q os2-ico "$prefix/lib/$(gcc -print-multiarch)/gdk-pixbuf-2.0/2.10.0/loaders.cache" || {
    echo "cmake --install did not refresh the MIME database or the loaders' list in $prefix"
    return 1
  }
  run_installed "$prefix"
}

package_check() {
  local out=$scratch/package deb depends
  (cd build/release && cpack -G DEB -B "$out") >"$logs/package.log" 2>&1 || {
    show_log "$logs/package.log"
    return 1
  }
  deb=$(find "$out" -maxdepth 1 -name '*.deb' | head -n 1)
  [ -n "$deb" ] || {
    echo "cpack made no package"
    return 1
  }
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$(basename "$deb"): Depends: $depends"
  # The run-time libraries, os2icon's picture, font, colour and archive libraries, and its font;
  # Qt 6 Widgets and its window system plugins for qrxdesk --gui.
  local needed
  for needed in libc6 libstdc++6 libpng16-16 libfreetype6 libfontconfig1 libimagequant0 libzip4 \
    zlib1g fonts-dejavu-core libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins \
    libgdk-pixbuf-2.0-0 libqt5gui5; do
    [[ $depends == *"$needed"* ]] || {
      echo "the package does not depend on $needed"
      return 1
    }
  done
  dpkg-deb -x "$deb" "$scratch/unpacked" && desktop_files "$scratch/unpacked/usr" &&
    run_installed "$scratch/unpacked/usr" && cp "$deb" "$scratch/tessaly.deb"
}

step "install and package"
if [ "$release_built" -eq 1 ]; then
  check "installed with cmake --install, the programs run" install_check
  check "unpacked from the Debian package, the programs run" package_check
else
  fails "install and package (no release build)"
fi

# shellcheck source=scripts/desktop-checks.sh
. scripts/desktop-checks.sh
step "the package on the desktop"
if [ -f "$scratch/tessaly.deb" ]; then
  desktop_checks "$scratch/tessaly.deb" build/release
else
  fails "the package on the desktop (no package)"
fi

# ---- the sanitizer build: the tests again, and the fuzz targets ---------------------------------

# clang with AddressSanitizer, UndefinedBehaviorSanitizer (stopping at the first report) and the
# fuzzer's coverage: one build serves the second run of every test and the fuzz targets.
san=build/sanitize
fuzz_seconds=${TESSALY_FUZZ_SECONDS:-10}

# fuzz TARGET: runs one target for fuzz_seconds on its corpus and seeds; its log and its exit
# status go to the log folder, anything it finds to build/fuzz/findings.
fuzz() {
  local target=$1 name
  name=$(basename "$target")
  local corpus=build/fuzz/corpus/$name findings=build/fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$target" -max_total_time="$fuzz_seconds" \
    -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$findings/" "$corpus" \
    "${seeds[@]}" >"$logs/$name.fuzz.log" 2>&1
  echo $? >"$logs/$name.fuzz.status"
}

# A target passes when it ran its time to the end and neither it nor the sanitizers reported
# anything.
fuzz_clean() {
  local name=$1 log=$logs/$1.fuzz.log
  [ "$(cat "$logs/$name.fuzz.status" 2>/dev/null)" = 0 ] || return 1
  grep -qE '^Done [0-9]+ runs in' "$log" || return 1
  ! grep -qE 'runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|SUMMARY: ' "$log"
}

step "build $san"
# The Qt 5 image plug-in is the Qt 6 one's source again, tested and fuzzed there: the release
# build makes it, and the installed package's Qt 5 check runs it. This build compiles the
# programs' sources as unity files, a few files at a time (most of a file's time is the headers it
# reads); the release build compiles each of them on its own, as a user's build does, so that a
# file that does not include what it uses still stops the run.
if build "$san" all -DCMAKE_BUILD_TYPE=Debug -DTESSALY_TESTS=ON -DTESSALY_FUZZ=ON \
  -DTESSALY_SANITIZE=ON -DTESSALY_QT5_PLUGIN=OFF -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${common[@]}"; then
  step "test $san"
  ctest_suite "$san" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

  # The monkey run: a minute of random clicks, drags, menu items and keys on the graphical
  # desktop of this build. It spends its time waiting on the desktop, so it runs beside the fuzz
  # targets, whose time is fixed, rather than after them.
  step "fuzz (${fuzz_seconds}s each, two at a time) and the monkey run beside them"
  rm -f "$logs/monkey.status"
  (python3 tests/desktop/gui/monkey/monkey.py --build "$san" --seconds 60 --seed 23 \
    --log "$logs/monkey.log" >"$logs/monkey.out" 2>&1
  echo $? >"$logs/monkey.status") &
  monkey=$!
  targets=()
  [ -f "$san/fuzz_targets.txt" ] && mapfile -t targets <"$san/fuzz_targets.txt"
  [ ${#targets[@]} -gt 0 ] || fails "the sanitizer build lists no fuzz targets"
  for target in "${targets[@]}"; do
    rm -f "$logs/$(basename "$target").fuzz.status" "$logs/$(basename "$target").fuzz.log"
  done
  for target in "${targets[@]}"; do
    while [ "$(jobs -rp | grep -cvx "$monkey")" -ge 2 ]; do wait -n; done
    if [ -x "$target" ]; then fuzz "$target" & fi
  done
  wait
  if [ "$(cat "$logs/monkey.status" 2>/dev/null)" = 0 ]; then
    passes "the monkey run: $(head -n 1 "$logs/monkey.out")"
  else
    fails "the monkey run (its actions are in $logs/monkey.log)"
    show_log "$logs/monkey.out" 100
  fi
  ran=0
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    [ -f "$logs/$name.fuzz.status" ] && ran=$((ran + 1))
    if fuzz_clean "$name"; then
      passes "fuzz $name: no findings in ${fuzz_seconds}s"
    elif [ -f "$logs/$name.fuzz.log" ]; then
      fails "fuzz $name"
      show_log "$logs/$name.fuzz.log" 40
    else
      fails "fuzz $name: not run"
    fi
  done
  echo "fuzz targets run: $ran of ${#targets[@]}"
fi

step ""
finished=1
