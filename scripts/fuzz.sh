#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes each for QUORVEL_FUZZ_SECONDS
# (default 180). New inputs collect in build/fuzz/corpus/<target>; an input
# that finds a fault is written to build/fuzz/findings/<target>: fix the
# fault, then add the input to fuzz/corpus/<target>, where the regression
# test (ctest in build/fuzz, or `scripts/fuzz.sh --corpus`) runs it.
#
#   scripts/fuzz.sh [--corpus] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

corpus_only=0
if [ "${1:-}" = "--corpus" ]; then
  corpus_only=1
  shift
fi
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(tetgen_mesh_fuzzer tetgen_frame_fuzzer detection_fuzzer)

scripts/setup.sh
build=build/fuzz
flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -DQUORVEL_BACKEND=cpu -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS=$flags" \
  -DQUORVEL_BUILD_FUZZERS=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF \
  -DQUORVEL_BUILD_EXAMPLES=OFF -DQUORVEL_BUILD_DEMO=OFF -DQUORVEL_BUILD_BENCH_TOOL=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ "$corpus_only" -eq 1 ]; then
  for target in "${targets[@]}"; do
    fuzz/run_corpus.sh "$build/fuzz/$target" "fuzz/corpus/$target"
  done
  exit 0
fi

# Every target runs even when one fails; the status says whether any did.
# The library's own progress lines (standard output) are muted.
seconds="${QUORVEL_FUZZ_SECONDS:-180}"
status=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  echo "== $target: ${seconds} s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=8192 -max_len=4096 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" 2>&1 | tail -n 12 || status=1
done
exit "$status"
