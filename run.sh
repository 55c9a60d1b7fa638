#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and starts it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

build=build/release
scripts/configure-release.sh -DKVX_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

if [ -x "$build/kolvex" ]; then
  exec "$build/kolvex" "$@"
fi
echo "The build made no kolvex executable in $build." >&2
exit 1
