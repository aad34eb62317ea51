#!/usr/bin/env bash
# Builds and runs every test: the full suite in the release build and under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, and each fuzz target for a minute. Installs what is missing first. Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")"
. tools/install-missing.sh

install_missing g++ make cmake ninja-build libgtest-dev libbenchmark-dev libfathom-dev stockfish clang-16 libclang-rt-16-dev
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

# stage TITLE COMMAND...: announces and runs one stage of the run.
stage() {
  echo "=== $1" >&2
  shift
  "$@"
}

# suite DIR [CMAKE_OPTION...] [-- CTEST_OPTION...]: configures and builds DIR,
# then runs its tests.
suite() {
  local dir=$1 configure=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do configure+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  cmake -S . -B "$dir" -G Ninja "${configure[@]}"
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j 4 "$@"
}

stage "release build and tests" suite build -DCMAKE_BUILD_TYPE=Release
stage "AddressSanitizer + UndefinedBehaviorSanitizer" suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON -DQUILLMERE_BENCHMARKS=OFF
stage "ThreadSanitizer (threaded tests)" suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_TSAN=ON -DQUILLMERE_BENCHMARKS=OFF -- -R Threaded
stage "fuzz targets, 60 s each" fuzz/run.sh 60
