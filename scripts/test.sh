#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors) and runs
# every test, twice: a plain debug build, then a build with AddressSanitizer
# and UndefinedBehaviorSanitizer, where any report fails the run. Formatting
# and clang-tidy are checked on the debug build's sources.
# The tests start and stop their own throwaway PostgreSQL servers. Then the
# load benchmark runs once as a smoke test, the Windows build runs its tests
# under Wine and packs its installer (scripts/windows.sh), and each fuzzer
# runs for 60 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$build"
bash scripts/lint.sh "$build"
ctest --test-dir "$build" --output-on-failure -j2

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build-asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build-asan" --output-on-failure -j2

# The load benchmark once on a 10,000-line workbook, as a smoke test: it
# prints its table and asserts no time.
smoke=$(mktemp -d)
"$build/tests/bench/wimport-bench" --generate 10000 "$smoke/invoice-10000.xlsx"
"$build/tests/bench/wimport-bench" "$smoke/invoice-10000.xlsx" --runs 3
rm -rf "$smoke"

# The Windows build, its tests under Wine and its installer.
bash scripts/windows.sh

# The fuzzers, 60 seconds each, in their own clang build.
bash scripts/fuzz.sh 60
