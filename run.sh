#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVX_TESTS=OFF -DKVX_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

if [ -x "$build/kolvex" ]; then
  exec "$build/kolvex" "$@"
fi
echo "The engine libraries, tests aside, are built in $build."
echo "The game itself does not exist yet: the application frame comes in a later step."
