#!/usr/bin/env bash
# The CPU backend's tests under the sanitizers, each in a build directory of
# its own:
#   build/asan  every test, and every fuzz target over its corpus, under
#               AddressSanitizer (with its leak detector) and
#               UndefinedBehaviorSanitizer, built by clang; any report fails
#               the test. Each test program runs as four processes, each
#               with a quarter of its cases.
#   build/tsan  the tests of the code whose threads share memory (the device's
#               worker pool, grid population and its bucket locks, the
#               atomics, the pair list, the brute force's result writes, the
#               device's sorts, the scene's walk) under ThreadSanitizer, built by clang against
#               LLVM's OpenMP, whose Archer tool tells ThreadSanitizer about
#               OpenMP's barriers (Thrust and the tests still use OpenMP).
#   build/fuzz  the fuzz targets as a campaign builds them, over their corpus
#               (scripts/fuzz.sh --corpus); not run by default, as the asan
#               build replays the corpus already.
#
#   scripts/test-sanitizers.sh [asan] [tsan] [fuzz]     (default: asan and tsan)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="$(nproc)"
steps=("$@")
[ "${#steps[@]}" -gt 0 ] || steps=(asan tsan)

# What the sanitizer builds leave out: the programs, whose code the tests
# reach through the libraries anyway.
only_tests=(-DQUORVEL_BACKEND=cpu -DCMAKE_BUILD_TYPE=Debug -DCGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE=TRUE -DQUORVEL_BUILD_BENCHMARKS=OFF -DQUORVEL_BUILD_EXAMPLES=OFF
  -DQUORVEL_BUILD_DEMO=OFF -DQUORVEL_BUILD_BENCH_TOOL=OFF -DQUORVEL_BUILD_PYTHON=OFF)

# The tests' TetGen meshes, where the CPU build (scripts/test.sh) made them
# already: tetrahedralising them takes a minute and a half.
reuse_test_meshes() {
  local made=build/cpu/tests/meshes
  mkdir -p "$1"
  if [ -f "$made/armadillo.ele" ] && [ -f "$made/elephant_fine.ele" ]; then
    cp "$made"/*.node "$made"/*.ele "$1"/
  fi
}

run_asan() {
  cmake -S . -B build/asan "${only_tests[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUORVEL_BUILD_FUZZERS=ON -DQUORVEL_TEST_SHARDS=4 \
    "-DCMAKE_CXX_FLAGS=-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined" >/dev/null
  cmake --build build/asan -j"$jobs"
  reuse_test_meshes build/asan/tests/meshes
  # The install check builds a consumer outside this build's flags, which
  # cannot link the sanitized library; the plain build runs it.
  ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build/asan --output-on-failure -j"$jobs" -E '^install_and_find_package$'
}

run_tsan() {
  local archer
  archer="$(clang++ -print-file-name=libarcher.so)"
  [ -f "$archer" ] || archer=/usr/lib/llvm-14/lib/libarcher.so
  cmake -S . -B build/tsan "${only_tests[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=-O1 -g -fno-omit-frame-pointer -fsanitize=thread" >/dev/null
  local targets=(cpu_device_test device_launch_test detection_test grid_test scene_test)
  cmake --build build/tsan -j"$jobs" --target "${targets[@]}"
  reuse_test_meshes build/tsan/tests/meshes
  tests/support/make_test_meshes.sh build/tsan/tests/meshes "$PWD"
  for target in "${targets[@]}"; do
    echo "== ThreadSanitizer: $target"
    # libomp itself is not instrumented: its internal bookkeeping (the
    # memsets of its own allocator) is seen only through ThreadSanitizer's
    # interceptors, without the synchronisation around it, and reads as
    # races. Archer's documentation asks for ignore_noninstrumented_modules
    # for that reason; our code and the synchronisation Archer reports stay
    # fully checked.
    OMP_TOOL_LIBRARIES="$archer" \
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1" \
      "build/tsan/tests/$target" --gtest_brief=1
  done
}

for step in "${steps[@]}"; do
  case "$step" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    fuzz) scripts/fuzz.sh --corpus ;;
    *) echo "unknown step '$step': asan, tsan or fuzz" >&2; exit 2 ;;
  esac
done
