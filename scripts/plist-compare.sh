#!/usr/bin/env bash
# Times the engine's property-list reading and writing against plistutil (Debian's
# libplist-utils) on the same 2 MB document, in one run, for the README's performance
# section. The engine's figures come from bench_foundation (in process, no file I/O);
# plistutil's are whole conversions of files, so its start-up time is shown beside them.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
runs=${RUNS:-10}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVX_TESTS=OFF -DKVX_BENCH=ON >/dev/null
cmake --build "$build" --target bench_foundation >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== engine (bench_foundation)"
KVX_PLIST_BENCH_DIR="$work" "$build/bench/bench_foundation" --benchmark_filter=PropertyList
echo "XML document: $(stat -c %s "$work/bench.xml") bytes; binary: $(stat -c %s "$work/bench.bplist") bytes"

# plistutil reads only the published binary layout, so it makes its own binary from the XML.
plistutil -i "$work/bench.xml" -o "$work/published.bplist" -f bin
printf '<?xml version="1.0"?><plist version="1.0"><true/></plist>' >"$work/tiny.xml"

average_ms() {
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
    end=$(date +%s%N)
    awk -v total="$((end - start))" -v runs="$runs" 'BEGIN { printf "%.1f", total / runs / 1000000 }'
}

echo "== plistutil $(plistutil --version 2>/dev/null | head -1), average of $runs runs"
printf '%-32s %8s ms\n' "start-up (tiny file)" "$(average_ms plistutil -i "$work/tiny.xml" -o "$work/tiny.bin" -f bin)"
printf '%-32s %8s ms\n' "XML to binary" "$(average_ms plistutil -i "$work/bench.xml" -o "$work/out.bplist" -f bin)"
printf '%-32s %8s ms\n' "binary to XML" "$(average_ms plistutil -i "$work/published.bplist" -o "$work/out.xml" -f xml)"
