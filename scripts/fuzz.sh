#!/usr/bin/env bash
# Fuzzing with libFuzzer: builds the targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs a campaign, replays the corpus or
# merges a campaign into the committed corpus.
#
#   scripts/fuzz.sh [target...]           a campaign: QUORVEL_FUZZ_SECONDS (default 180)
#                                         per target, on QUORVEL_FUZZ_JOBS processes
#                                         (default: every core)
#   scripts/fuzz.sh --corpus [target...]  runs every committed input once (the regression test)
#   scripts/fuzz.sh --merge [target...]   adds what the campaigns covered to fuzz/corpus/<target>,
#                                         minimized: commit the result
#
# A campaign's inputs collect in build/fuzz/corpus/<target> and carry over to
# the next campaign. An input that finds a fault is written to
# build/fuzz/findings/<target>; the campaign goes on and fails at its end.
# Fix the fault, then add the input to fuzz/corpus/<target> under a name
# that says what it found (regression_...), where the corpus run keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."

action=campaign
case "${1:-}" in
  --corpus) action=corpus; shift ;;
  --merge) action=merge; shift ;;
esac
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(tetgen_mesh_fuzzer tetgen_frame_fuzzer detection_fuzzer)

scripts/setup.sh
build=build/fuzz
flags="-O2 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -DQUORVEL_BACKEND=cpu -DCMAKE_BUILD_TYPE=Debug -DCGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE=TRUE \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS=$flags" \
  -DQUORVEL_BUILD_FUZZERS=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCHMARKS=OFF \
  -DQUORVEL_BUILD_EXAMPLES=OFF -DQUORVEL_BUILD_DEMO=OFF -DQUORVEL_BUILD_BENCH_TOOL=OFF -DQUORVEL_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$action" = corpus ]; then
  for target in "${targets[@]}"; do
    fuzz/run_corpus.sh "$build/fuzz/$target" "fuzz/corpus/$target"
  done
  exit 0
fi

if [ "$action" = merge ]; then
  for target in "${targets[@]}"; do
    committed="fuzz/corpus/$target"
    merged="$(mktemp -d)"
    # Named inputs (seeds, and the regression inputs of faults) stay as they
    # are; the rest is replaced by the smallest set of inputs that covers
    # what the committed corpus and every campaign's corpus cover.
    "$build/fuzz/$target" -merge=1 -rss_limit_mb=8192 -close_fd_mask=1 "$merged" "$committed" "$build/corpus/$target" \
      2>&1 | grep -E "MERGE-OUTER: [0-9]+ new files" || true
    find "$committed" -maxdepth 1 -type f -name 'merged_*' -delete
    declare -A named=()
    for file in "$committed"/*; do named["$(sha1sum <"$file" | cut -d' ' -f1)"]=1; done
    for file in "$merged"/*; do
      [ -e "$file" ] || continue
      sum="$(sha1sum <"$file" | cut -d' ' -f1)"
      [ -n "${named[$sum]:-}" ] || cp "$file" "$committed/merged_$sum"
    done
    unset named
    rm -rf "$merged"
    echo "== $target: $(find "$committed" -maxdepth 1 -type f | wc -l) inputs in $committed"
  done
  exit 0
fi

# A campaign: one process per job (libFuzzer's -fork), each target in turn.
# Findings do not stop it; they are counted at the end. The library's own
# progress lines (standard output) are muted.
seconds="${QUORVEL_FUZZ_SECONDS:-180}"
jobs="${QUORVEL_FUZZ_JOBS:-$(nproc)}"
status=0
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  before="$(find "$findings" -type f | wc -l)"
  echo "== $target: ${seconds} s on $jobs processes"
  "$build/fuzz/$target" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=4096 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "fuzz/corpus/$target" 2>&1 | grep -E "^#[0-9]+: |DONE|stat::" | tail -n 4 || true
  found=$(( $(find "$findings" -type f | wc -l) - before ))
  echo "== $target: $found new findings in $findings"
  [ "$found" -eq 0 ] || status=1
done
exit "$status"
