#!/usr/bin/env bash
# Times the engine's property-list reading and writing against plistutil (Debian's
# libplist-utils) on the same documents, for the README's performance section:
# - in process, from bench_foundation (Google Benchmark, no file I/O, warm heap), on a 2 MB
#   document of item records;
# - whole process against whole process, as a user runs them: bench/plist_convert and
#   plistutil each converting the file, started in turn, medians of the wall time, of the
#   CPU time (user and system together, and the user part alone) and of the peak resident
#   memory the kernel accounts for the process (bench/measure_process, to the microsecond). The 2 MB document is converted
#   RUNS times; then, LARGE_RUNS times each, the shapes bench/plist_shapes writes: lists of
#   20,000, 55,000 and 87,000 item records (18, 49 and 78 MB of XML) and lists of 150 and
#   1,500 chains 400 levels deep (65 and 650 MB of XML, most of it indentation), and the flat
#   shapes where each object's own cost shows: 200,000 numbers, one dictionary of 100,000
#   strings, one of 200,000 keys and strings in accented letters and one of 200,000 keys in
#   Cyrillic letters (both stored as UTF-16 in the published binary form), a list of 200,000
#   strings, one of 5,000 long strings (2 KB each) and one of 200,000 small data blobs (8 to 64
#   bytes) (5, 5.5, 13, 9, 11, 10 and 15 MB of XML; plistutil's XML reading grows faster than
#   the document, so ten times these take it minutes). LARGE=0 leaves the large shapes out;
#   ONLY_FLAT=1 runs the flat shapes alone, and FLAT names them (by default "numbers:200000
#   wide:100000 accented:200000 nonasciikeys:200000 strings:200000 longstrings:5000
#   blobs:200000"). BENCH=0 leaves out the in-process figures; ONLY_TO_XML=1 times the binary to
#   XML conversions alone.
# The engine is to take at most plistutil's CPU time on every conversion, both ways: the script
# ends with status 1, naming them, when any takes more than LIMIT times plistutil's (1.0 unless
# told; LIMIT=0 checks nothing).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
runs=${RUNS:-15}
largeRuns=${LARGE_RUNS:-3}
limit=${LIMIT:-1.0}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVX_TESTS=OFF -DKVX_BENCH=ON >/dev/null
cmake --build "$build" --target bench_foundation plist_convert plist_shapes measure_process >/dev/null
convert=$build/bench/plist_convert
shapes=$build/bench/plist_shapes

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${BENCH:-1}" != 0 ]; then
    echo "== engine in process (bench_foundation)"
    KVX_PLIST_BENCH_DIR="$work" "$build/bench/bench_foundation" --benchmark_filter=PropertyList
else
    KVX_PLIST_BENCH_DIR="$work" "$build/bench/bench_foundation" --benchmark_filter=PropertyListWriteBinary --benchmark_min_time=0.001 >/dev/null
fi
echo "XML document: $(stat -c %s "$work/bench.xml") bytes"

# prepare NAME: NAME.xml in the work folder becomes NAME.engine.bplist and
# NAME.published.bplist. Each tool converts the binary form it writes itself: plistutil
# reads only the published layout, whose root is the first object.
prepare() {
    local name=$1
    "$convert" -i "$work/$name.xml" -o "$work/$name.engine.bplist" -f bin
    plistutil -i "$work/$name.xml" -o "$work/$name.published.bplist" -f bin
    "$convert" -i "$work/$name.engine.bplist" -o "$work/out.engine" -f xml
    if ! cmp -s "$work/out.engine" "$work/$name.xml"; then
        echo "!! engine binary to XML differs from the document $name" >&2
        exit 1
    fi
}

# One run: "<wall seconds> <peak KB> <user CPU seconds> <system CPU seconds>".
measure() {
    "$build/bench/measure_process" "$@"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare NAME ENGINE-INPUT PLISTUTIL-INPUT FORMAT: runs the two in turn, then prints the
# medians and the engine's figures as a multiple of plistutil's.
compare() {
    local name=$1 engineInput=$2 plistutilInput=$3 format=$4 count=${5:-$runs}
    : >"$work/engine.runs"
    : >"$work/plistutil.runs"
    for ((i = 0; i < count; i++)); do
        measure "$convert" -i "$engineInput" -o "$work/out.engine" -f "$format" >>"$work/engine.runs"
        measure plistutil -i "$plistutilInput" -o "$work/out.plistutil" -f "$format" >>"$work/plistutil.runs"
    done
    local engineWall plistutilWall enginePeak plistutilPeak engineCPU plistutilCPU engineUser plistutilUser
    engineWall=$(cut -d' ' -f1 "$work/engine.runs" | median)
    plistutilWall=$(cut -d' ' -f1 "$work/plistutil.runs" | median)
    enginePeak=$(cut -d' ' -f2 "$work/engine.runs" | median)
    plistutilPeak=$(cut -d' ' -f2 "$work/plistutil.runs" | median)
    # CPU is user and system time together: the kernel splits a process's time between the
    # two by sampling, too coarsely for a tenth of a second, while their sum is exact; and the
    # kernel's work (page faults, reads) is done for the process. The user part is shown too.
    engineCPU=$(awk '{ print $3 + $4 }' "$work/engine.runs" | median)
    plistutilCPU=$(awk '{ print $3 + $4 }' "$work/plistutil.runs" | median)
    engineUser=$(cut -d' ' -f3 "$work/engine.runs" | median)
    plistutilUser=$(cut -d' ' -f3 "$work/plistutil.runs" | median)
    awk -v n="$name" -v ew="$engineWall" -v pw="$plistutilWall" -v ep="$enginePeak" -v pp="$plistutilPeak" \
        -v ec="$engineCPU" -v pc="$plistutilCPU" -v eu="$engineUser" -v pu="$plistutilUser" 'BEGIN {
        # A conversion too short to count takes a millisecond.
        if (ec < 0.001) ec = 0.001
        if (pc < 0.001) pc = 0.001
        if (eu < 0.001) eu = 0.001
        if (pu < 0.001) pu = 0.001
        printf "%-26s %8.3f s %8.3f s %6.2f   %7.3f s %7.3f s %6.2f   %7.1f MB %7.1f MB %6.2f   %7.3f s %7.3f s %6.2f\n",
            n, ew, pw, ew / pw, ec, pc, ec / pc, ep / 1024, pp / 1024, ep / pp, eu, pu, eu / pu
    }'
    awk -v n="$name" -v ec="$engineCPU" -v pc="$plistutilCPU" -v limit="$limit" 'BEGIN {
        if (ec < 0.001) ec = 0.001
        if (pc < 0.001) pc = 0.001
        if (limit > 0 && ec / pc > limit) printf "%s: %.2f times plistutil'"'"'s CPU time\n", n, ec / pc
    }' >>"$work/over"
}

# both NAME RUNS: the two conversions of the prepared document NAME.
both() {
    local name=$1 count=$2 size
    size=$(stat -c %s "$work/$name.xml")
    if [ "${ONLY_TO_XML:-0}" = 0 ]; then
        compare "$name XML to binary" "$work/$name.xml" "$work/$name.xml" bin "$count"
    fi
    compare "$name binary to XML" "$work/$name.engine.bplist" "$work/$name.published.bplist" xml "$count"
    echo "  ($name: $((size / 1000000)) MB of XML, published binary $(($(stat -c %s "$work/$name.published.bplist") / 1000000)) MB)"
    rm -f "$work/out.engine" "$work/out.plistutil"
}

: >"$work/over"
cp "$work/bench.xml" "$work/records2600.xml"
prepare records2600
echo "engine binary to XML gives back the document byte for byte"

echo "== whole process, plist_convert against plistutil $(plistutil --version 2>/dev/null | head -1), medians of $runs runs each (large shapes: $largeRuns)"
printf '%-26s %10s %10s %6s   %9s %9s %6s   %10s %10s %6s   %9s %9s %6s\n' "conversion" "engine" "plistutil" "ratio" \
    "engine" "plistutil" "ratio" "engine" "plistutil" "ratio" "engine" "plistutil" "ratio"
printf '%-26s %10s %10s %6s   %9s %9s %6s   %10s %10s %6s   %9s %9s %6s\n' "" "wall" "wall" "" "CPU" "CPU" "" "peak" "peak" "" \
    "user" "user" ""
both records2600 "$runs"
flatShapes=${FLAT:-numbers:200000 wide:100000 accented:200000 nonasciikeys:200000 strings:200000 longstrings:5000 blobs:200000}
if [ "${LARGE:-1}" != 0 ] && [ "${ONLY_FLAT:-0}" = 0 ]; then
    for count in 20000 55000 87000; do
        "$shapes" records "$count" "$work/records$count.xml"
        prepare "records$count"
        both "records$count" "$largeRuns"
        rm -f "$work/records$count".*
    done
    for count in 150 1500; do
        "$shapes" chains "$count" 400 "$work/chains$count.xml"
        prepare "chains$count"
        both "chains$count" "$largeRuns"
        rm -f "$work/chains$count".*
    done
fi
if [ "${LARGE:-1}" != 0 ]; then
    for shape in $flatShapes; do
        name=${shape%%:*}
        "$shapes" "$name" "${shape#*:}" "$work/$name.xml"
        prepare "$name"
        both "$name" "$largeRuns"
        if [ "$name" = accented ] || [ "$name" = nonasciikeys ]; then
            # The published form keeps these strings as UTF-16: both tools convert plistutil's file.
            compare "$name published to XML" "$work/$name.published.bplist" "$work/$name.published.bplist" xml "$largeRuns"
        fi
        rm -f "$work/$name".*
    done
fi
if [ -s "$work/over" ]; then
    echo "!! slower than plistutil (more than $limit times its CPU time):" >&2
    cat "$work/over" >&2
    exit 1
fi
