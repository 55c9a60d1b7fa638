#!/usr/bin/env bash
# Installs what is missing, builds the engine twice and tests both builds: with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang), then as players run it (g++, optimised: ./run.sh's build),
# and runs the fuzz targets. Drawing tests use Mesa's offscreen driver; no display needed.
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

# The build players run, in the folder ./run.sh builds and starts (configured by the one script
# both commands use, here with the tests on), so a fault that only the optimised g++ build shows
# fails here too, and ./run.sh afterwards finds its game built.
release=build/release
scripts/configure-release.sh -DKVX_TESTS=ON >/dev/null
cmake --build "$release" --parallel "$(nproc)"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# intercept_tls_get_addr=0: the runtime misreads some dynamic TLS blocks and its leak checker then
# crashes at exit (see tests/support/TestMain.cpp).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
status=0
# Each build runs every test program, but the time is spent once where twice would tell little:
# the game's long played runs (label played_run) are played only in the build players run (drawn
# by the sanitizer build they took several times as long, most of the command's time), while the
# sanitizer build keeps the unit programs suite by suite, the start-up runs and the fuzzers; the
# optimised build runs each unit program whole and shuffled, not also suite by suite (label suite).
log="$build/ctest-summary.log"
release_log="$release/ctest-summary.log"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -LE '^played_run$' | tee "$log" || status=$?
ctest --test-dir "$release" --output-on-failure --parallel "$(nproc)" -LE '^suite$' | tee "$release_log" || status=1

# Each fuzz target, built above, runs briefly; a crash fails the run.
if [ -x scripts/run-fuzzers.sh ]; then
  KVX_FUZZ_BUILD="$build" scripts/run-fuzzers.sh || status=1
fi

# CTest's summaries again, last, so they close the output whatever the fuzzers printed.
for summary in "$log" "$release_log"; do
  echo
  echo "$(dirname "$summary"):"
  sed -n '/tests passed\|tests failed/,$p' "$summary"
done
exit $status
