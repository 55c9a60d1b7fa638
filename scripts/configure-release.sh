#!/usr/bin/env bash
# Configures build/release, the optimised build that players run: ./run.sh builds and starts the
# game from it, ./test.sh builds and tests it (adding -DKVX_TESTS=ON; further arguments go to
# CMake), so what the test command passes is what ships. The system's C++ compiler (g++ on
# Debian), as players build with; a unity build, as the sanitizer build is, which takes a fraction
# of the compile time on a small machine.
set -euo pipefail
cd "$(dirname "$0")/.."

exec cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVX_BENCH=ON -DCMAKE_UNITY_BUILD=ON "$@"
