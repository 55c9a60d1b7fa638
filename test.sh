#!/usr/bin/env bash
# Installs what is missing, builds the engine twice and tests both builds: with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang), then as players run it (g++, optimised: ./run.sh's build),
# and runs the fuzz targets. Drawing tests use Mesa's offscreen driver; no display needed.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

# One build, with clang, serves the tests and the fuzz targets (their libraries carry libFuzzer's
# coverage hooks), compiled a batch of sources at a time (a unity build), the test programs from a
# precompiled GoogleTest header (tests/CMakeLists.txt): a fresh build then takes a fraction of the
# time on a small machine. A tree configured with another
# compiler is configured anew. Line tables are all the debug information a sanitizer's or a
# failed test's stack trace needs (file and line of every frame), and cost less to compile than
# full -g; a debugger session wants a build of its own. The benchmark programs are built, and their
# counters checked, in the optimised build below, where the checks cost a fraction of what they
# cost here.
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DKVX_SANITIZE=ON -DKVX_TESTS=ON -DKVX_BENCH=OFF -DKVX_FUZZ=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# intercept_tls_get_addr=0: the runtime misreads some dynamic TLS blocks and its leak checker then
# crashes at exit (see tests/support/TestMain.cpp).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
status=0

# The build players run, in the folder ./run.sh builds and starts (configured by the one script
# both commands use, here with the tests on), so a fault that only the optimised g++ build shows
# fails here too, and ./run.sh afterwards finds its game built. It is built after the sanitizer
# build's tests, not beside them: built at the lowest priority while they ran, it slowed them by
# more than it gained on two cores.
release=build/release
scripts/configure-release.sh -DKVX_TESTS=ON >/dev/null

# Each build runs every test of every unit program, but the time is spent once where twice would
# tell little: the game's long played runs (label played_run) and the benchmarks' counter checks
# are run only in the build players run (the sanitizer build took several times as long over
# them, most of the command's time); the sanitizer build runs each unit program suite by suite,
# each suite in a process of its own, and the optimised build runs each whole, all its tests
# shuffled together in one process (label whole_program), so a test that leans on another suite's
# leftovers fails in the one and state that one suite leaves to another fails in the other. The
# sanitizer build keeps the start-up runs, the checks of the source tree (label tools, the same
# whatever the build) and the fuzzers.
log="$build/ctest-summary.log"
release_log="$release/ctest-summary.log"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -LE '^(played_run|whole_program)$' | tee "$log" || status=$?

release_built=0
cmake --build "$release" --parallel "$(nproc)" || release_built=$?
if [ "$release_built" -eq 0 ]; then
  ctest --test-dir "$release" --output-on-failure --parallel "$(nproc)" -LE '^(suite|tools)$' | tee "$release_log" || status=1
else
  echo "The optimised build failed: none of its tests ran." | tee "$release_log"
  status=1
fi

# Each fuzz target, built above, runs briefly; a crash fails the run.
if [ -x scripts/run-fuzzers.sh ]; then
  KVX_FUZZ_BUILD="$build" scripts/run-fuzzers.sh || status=1
fi

# CTest's summaries again, last, so they close the output whatever the fuzzers printed.
for summary in "$log" "$release_log"; do
  echo
  echo "$(dirname "$summary"):"
  sed -n '/tests passed\|tests failed\|build failed/,$p' "$summary"
done
exit $status
