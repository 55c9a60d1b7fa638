#!/usr/bin/env bash
# Times the engine's property-list reading and writing against plistutil (Debian's
# libplist-utils) on the same 2 MB document, for the README's performance section:
# - in process, from bench_foundation (Google Benchmark, no file I/O, warm heap);
# - whole process against whole process, as a user runs them: bench/plist_convert and
#   plistutil each converting the file, started in turn RUNS times, medians of the wall
#   time and of the peak resident memory that /usr/bin/time reports.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
runs=${RUNS:-15}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVX_TESTS=OFF -DKVX_BENCH=ON >/dev/null
cmake --build "$build" --target bench_foundation plist_convert >/dev/null
convert=$build/bench/plist_convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== engine in process (bench_foundation)"
KVX_PLIST_BENCH_DIR="$work" "$build/bench/bench_foundation" --benchmark_filter=PropertyList
echo "XML document: $(stat -c %s "$work/bench.xml") bytes"

# Each tool converts the binary form it writes itself: plistutil reads only the published
# layout, whose root is the first object.
"$convert" -i "$work/bench.xml" -o "$work/engine.bplist" -f bin
plistutil -i "$work/bench.xml" -o "$work/published.bplist" -f bin
"$convert" -i "$work/engine.bplist" -o "$work/engine.xml" -f xml
if cmp -s "$work/engine.xml" "$work/bench.xml"; then
    echo "engine binary to XML gives back the document byte for byte"
else
    echo "!! engine binary to XML differs from the document" >&2
    exit 1
fi

# One run: "<wall seconds> <peak KB>".
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare NAME ENGINE-INPUT PLISTUTIL-INPUT FORMAT: runs the two in turn, then prints the
# medians and the engine's figures as a multiple of plistutil's.
compare() {
    local name=$1 engineInput=$2 plistutilInput=$3 format=$4
    : >"$work/engine.runs"
    : >"$work/plistutil.runs"
    for ((i = 0; i < runs; i++)); do
        measure "$convert" -i "$engineInput" -o "$work/out.engine" -f "$format" >>"$work/engine.runs"
        measure plistutil -i "$plistutilInput" -o "$work/out.plistutil" -f "$format" >>"$work/plistutil.runs"
    done
    local engineWall plistutilWall enginePeak plistutilPeak
    engineWall=$(cut -d' ' -f1 "$work/engine.runs" | median)
    plistutilWall=$(cut -d' ' -f1 "$work/plistutil.runs" | median)
    enginePeak=$(cut -d' ' -f2 "$work/engine.runs" | median)
    plistutilPeak=$(cut -d' ' -f2 "$work/plistutil.runs" | median)
    awk -v n="$name" -v ew="$engineWall" -v pw="$plistutilWall" -v ep="$enginePeak" -v pp="$plistutilPeak" 'BEGIN {
        printf "%-16s %8.3f s %8.3f s %6.2f   %7.1f MB %7.1f MB %6.2f\n", n, ew, pw, ew / pw, ep / 1024, pp / 1024, ep / pp
    }'
}

echo "== whole process, plist_convert against plistutil $(plistutil --version 2>/dev/null | head -1), medians of $runs runs each"
printf '%-16s %10s %10s %6s   %10s %10s %6s\n' "conversion" "engine" "plistutil" "ratio" "engine" "plistutil" "ratio"
printf '%-16s %10s %10s %6s   %10s %10s %6s\n' "" "wall" "wall" "" "peak" "peak" ""
compare "XML to binary" "$work/bench.xml" "$work/bench.xml" bin
compare "binary to XML" "$work/engine.bplist" "$work/published.bplist" xml
