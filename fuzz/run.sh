#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++-16 in build-fuzz/ and runs each
# for SECONDS (default 60) on a copy of its committed corpus, so the corpus
# in the repository never grows by itself. A crash, a sanitizer report, a
# leak, running out of memory or an input that takes longer than the
# timeout is a finding: the script then exits non-zero and names the input
# that caused it. Installs nothing; it needs the Debian packages clang-16
# and libclang-rt-16-dev (llvm-16 adds symbolised stack traces).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: fuzz/run.sh [SECONDS]  (seconds per target, default 60)" >&2
  exit 2
fi
targets=(fuzz_message fuzz_fen fuzz_loop)
timeout_seconds=10   # one input taking longer than this is a hang

if ! command -v clang++-16 >/dev/null; then
  echo "fuzz/run.sh: clang++-16 not found; install the Debian packages clang-16 and libclang-rt-16-dev" >&2
  exit 1
fi
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe_dir/probe.cpp"
if ! clang++-16 -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" \
  2>"$probe_dir/error"; then
  echo "fuzz/run.sh: clang++-16 cannot link a fuzzer with its sanitizers; install the Debian package libclang-rt-16-dev" >&2
  sed 's/^/  /' "$probe_dir/error" >&2
  exit 1
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMERE_FUZZ=ON -DQUILLMERE_TESTS=OFF -DQUILLMERE_BENCHMARKS=OFF -DQUILLMERE_LTO=OFF -DQUILLMERE_CHECKS=ON
cmake --build build-fuzz --target "${targets[@]}"

symbolizer=/usr/lib/llvm-16/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

work=build-fuzz/runs
rm -rf "$work"
failed=()
summary=()
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  artifacts="$work/$target/findings/"
  mkdir -p "$corpus" "$artifacts"
  cp fuzz/corpus/"$target"/* "$corpus"/
  case "$target" in
    fuzz_fen) extra=(-dict=fuzz/fen.dict) ;;
    fuzz_message) extra=(-dict=fuzz/uci.dict) ;;
    # The command loop writes an error line for every bad line it reads.
    fuzz_loop) extra=(-dict=fuzz/uci.dict -close_fd_mask=2) ;;
  esac
  echo "=== $target: $seconds s"
  status=0
  build-fuzz/"$target" "$corpus" -max_total_time="$seconds" -timeout="$timeout_seconds" \
    -artifact_prefix="$artifacts" -print_final_stats=1 "${extra[@]}" >"$work/$target/log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target/log" | tail -n 1)
  summary+=("$target: ${runs:-?} executions in $seconds s")
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$artifacts")" ]; then
    failed+=("$target")
    echo "$target found a problem (exit status $status); log: $work/$target/log"
    # The report is at the end of the log, after libFuzzer's progress lines.
    grep -v -E '^(#[0-9]|INFO:|MS:|  NEW_FUNC|	)' "$work/$target/log" | tail -n 40 || true
    ls "$artifacts" | sed "s|^|  input: $artifacts|"
  fi
done

echo "=== executions"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]}"
  exit 1
fi
echo "no findings"
