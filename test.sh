#!/usr/bin/env bash
# Installs what is missing, builds the engine with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test through CTest, then the fuzz targets. Drawing tests use Mesa's offscreen driver;
# no display needed.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# One build, with clang, serves the tests, the benchmarks and the fuzz targets (their libraries
# carry libFuzzer's coverage hooks), compiled a batch of sources at a time (a unity build): a fresh
# build then takes a fraction of the time on a small machine. A tree configured with another
# compiler is configured anew. Line tables are all the debug information a sanitizer's or a
# failed test's stack trace needs (file and line of every frame), and cost less to compile than
# full -g; a debugger session wants a build of its own.
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DKVX_SANITIZE=ON -DKVX_TESTS=ON -DKVX_BENCH=ON -DKVX_FUZZ=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# intercept_tls_get_addr=0: the runtime misreads some dynamic TLS blocks and its leak checker then
# crashes at exit (see tests/support/TestMain.cpp).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
status=0
log="$build/ctest-summary.log"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" | tee "$log" || status=$?

# Each fuzz target, built above, runs briefly; a crash fails the run.
if [ -x scripts/run-fuzzers.sh ]; then
  KVX_FUZZ_BUILD="$build" scripts/run-fuzzers.sh || status=1
fi

# CTest's summary again, last, so it closes the output whatever the fuzzers printed.
echo
sed -n '/tests passed\|tests failed/,$p' "$log"
exit $status
