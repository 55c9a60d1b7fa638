#!/usr/bin/env bash
# Builds the foundation, user-interface and application test programs with ThreadSanitizer in
# build/tsan (a folder of its own: the sanitizers cannot share objects) and runs them. Any data
# race, lock-order inversion or use of freed memory that ThreadSanitizer sees in our code fails
# the run. Only races inside Mesa's software renderer are suppressed
# (scripts/tsan-suppressions.txt): one with a frame of the C++ runtime, SDL or FreeType shows.
# Not run by ./test.sh or CI: the build is slow and the programs run many times slower than
# usual. Arguments go to every test program, for example --gtest_filter='KUView*'.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/tsan
jobs=${KVX_TSAN_JOBS:-4}
flags="-fsanitize=thread -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DKVX_SANITIZE=OFF -DKVX_TESTS=ON -DKVX_BENCH=OFF \
  "${launcher[@]}" >/dev/null
programs=(foundation_tests ui_tests app_tests)
cmake --build "$build" --parallel "$jobs" --target "${programs[@]}"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export KVX_RESOURCE_DIR=$PWD/resources KVX_FIXTURE_DIR=$PWD/tests/fixtures
# Reports go on after the first, so one run lists every race; the exit code marks a report.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-suppressions.txt halt_on_error=0 exitcode=66 \
second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
status=0
for program in "${programs[@]}"; do
  echo "== $program"
  "$build/tests/$program" "$@" || status=1
done
exit $status
