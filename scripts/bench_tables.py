#!/usr/bin/env python3
"""Markdown tables of benchmark results: one table per program, a row per benchmark with its CPU
time, wall time, iterations and counters, from the JSON files Google Benchmark writes with
--benchmark_out=FILE --benchmark_out_format=json.

usage: bench_tables.py RESULT.json...   (one file per program, named after it: bench_ui.json)
"""
import json
import os
import sys

TIME_FIELDS = {
    "name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
    "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
    "aggregate_name", "aggregate_unit", "error_occurred", "error_message", "label",
}
UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def duration(value, unit):
    seconds = value * UNITS[unit]
    for name, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return "%s %s" % (significant(seconds / scale), name)
    return "%s ns" % significant(seconds / 1e-9)


def significant(value):
    if value >= 100:
        return "{:,.0f}".format(value)
    if value >= 10:
        return "%.1f" % value
    return "%.2f" % value


def counter(value):
    if abs(value) >= 1e6:
        return "%.3g M" % (value / 1e6)
    if value == int(value):
        return "{:,}".format(int(value))
    return significant(value)


def table(path):
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    lines = ["| Case | CPU | Wall | Iterations | Counters |", "|---|---|---|---|---|"]
    for result in results:
        if result.get("run_type", "iteration") != "iteration":
            continue
        if result.get("error_occurred"):
            lines.append("| `%s` | skipped: %s | | | |" % (result["name"], result.get("error_message", "")))
            continue
        unit = result["time_unit"]
        counters = ", ".join("%s %s" % (key, counter(value)) for key, value in result.items()
                             if key not in TIME_FIELDS)
        lines.append("| `%s` | %s | %s | {:,} | %s |".format(result["iterations"]) % (
            result["name"], duration(result["cpu_time"], unit), duration(result["real_time"], unit), counters))
    return "\n".join(lines)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    for path in sys.argv[1:]:
        print("#### `%s`\n" % os.path.splitext(os.path.basename(path))[0])
        print(table(path))
        print()


if __name__ == "__main__":
    main()
