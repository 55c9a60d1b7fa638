#!/usr/bin/env python3
"""Runs a benchmark program twice, all of its benchmarks in one process and each benchmark in a
process of its own, one iteration each, and checks that every benchmark reports the same counters
(draws, uploads, allocations, actors...) both ways: a benchmark's figures must not depend on what
ran before it in the same process. Times are not compared.

A floor "--at-least NAME:COUNTER=VALUE" also asks that the benchmark called NAME reports that
counter at VALUE or more, both ways (a drawing benchmark that draws nothing reports zeros the same
alone and together); "--at-most NAME:COUNTER=VALUE" asks for VALUE or less. NAME is a benchmark's
whole name ("BM_StartNewGameFirstInProcess/manual_time"), so that a bound on one case never
reaches another whose name only begins with it; "NAME*" stands for every benchmark whose name
begins with NAME. A bound that names no benchmark of the program fails, as a renamed case would
otherwise go unchecked.

usage: check_counters_alone.py PROGRAM [WORK_FOLDER] [--at-least|--at-most NAME:COUNTER=VALUE ...]
"""
import concurrent.futures
import json
import re
import os
import subprocess
import sys

# The fields of a benchmark's result that are not its own counters, or that follow from its time.
NOT_COUNTERS = {
    "name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
    "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
    "aggregate_name", "aggregate_unit", "error_occurred", "error_message", "label",
    "bytes_per_second", "items_per_second",
    # A script function's call timed in instructions' time (ScriptFunctionCharge).
    "measured",
}
# One iteration (a minimum time of 0 is reached by the first), so a counter averaged over the
# iterations is the same figure whatever the machine's speed.
ONE_ITERATION = "--benchmark_min_time=0"
TIMEOUT = 600
JOBS = max(1, min(4, len(os.sched_getaffinity(0))))  # no more than the cores this run may use


def run(program, out, benchmark_filter=None):
    command = [program, ONE_ITERATION, "--benchmark_format=json", "--benchmark_out=" + out,
               "--benchmark_out_format=json"]
    if benchmark_filter:
        command.append("--benchmark_filter=" + benchmark_filter)
    finished = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=TIMEOUT)
    if finished.returncode != 0:
        sys.stderr.write(finished.stderr.decode(errors="replace"))
        raise SystemExit("%s exited with %d" % (" ".join(command), finished.returncode))
    with open(out) as f:
        return [b for b in json.load(f)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]


def figures(result):
    if result.get("error_occurred"):
        return {"error": result.get("error_message", "")}
    # A rate ("pixels/s") follows from the time too.
    return {k: v for k, v in result.items() if k not in NOT_COUNTERS and not k.endswith("/s")}


# Heap allocations of a one-off operation (a map opening) also fill process-wide tables (interned
# strings, hash tables grown by what came before), which may grow a little sooner or later: those
# counters may differ by this fraction. Draws, uploads, calls and actors must be equal.
ALLOCATION_TOLERANCE = 0.01


def same(key, a, b):
    if not isinstance(a, (int, float)) or not isinstance(b, (int, float)):
        return a == b
    tolerance = ALLOCATION_TOLERANCE if "allocation" in key.lower() else 1e-9
    return abs(a - b) <= tolerance * max(1.0, abs(a), abs(b))


def listed(program):
    names = subprocess.run([program, "--benchmark_list_tests=true"], capture_output=True, text=True,
                           timeout=TIMEOUT, check=True).stdout.split()
    return names


def floors(arguments):
    """The "--at-least NAME:COUNTER=VALUE" and "--at-most NAME:COUNTER=VALUE" bounds as (NAME,
    COUNTER, VALUE, AT_MOST); the rest as they were."""
    found, rest = [], []
    words = iter(arguments)
    for word in words:
        if word not in ("--at-least", "--at-most"):
            rest.append(word)
            continue
        bound = next(words, "")
        # A name may hold colons ("Frame/iterations:600"): the counter follows the last.
        match = re.fullmatch(r"(.+):([^:=]+)=([-0-9.]+)", bound)
        if not match:
            raise SystemExit("%s wants NAME:COUNTER=VALUE, not %r" % (word, bound))
        found.append((match.group(1), match.group(2), float(match.group(3)), word == "--at-most"))
    return found, rest


def names_match(pattern, name):
    """A bound's NAME is a whole benchmark name; "NAME*" is every name that begins with NAME."""
    if pattern.endswith("*"):
        return name.startswith(pattern[:-1])
    return name == pattern


def unmatched_bounds(names, wanted):
    return ["%s:%s: names no benchmark of the program" % (pattern, counter)
            for pattern, counter, _, _ in wanted if not any(names_match(pattern, name) for name in names)]


def below_floors(name, result, wanted, how):
    failures = []
    for pattern, counter, bound, at_most in wanted:
        if not names_match(pattern, name):
            continue
        value = result.get(counter)
        if not isinstance(value, (int, float)) or (value > bound if at_most else value < bound):
            failures.append("%s: %s %s %s, wanted at %s %g" % (name, counter, how, value,
                                                                "most" if at_most else "least", bound))
    return failures


def checked(name, alone, together, wanted):
    """What is wrong with one benchmark's figures, alone and with the others."""
    failures = []
    mine = [figures(r) for r in alone if r["name"] == name]
    if not mine:
        return ["%s: did not run alone" % name]
    if name not in together:
        return ["%s: did not run with the others" % name]
    a, t = mine[0], together[name]
    for key in sorted(set(a) | set(t)):
        if key not in a or key not in t or not same(key, a[key], t[key]):
            failures.append("%s: %s alone %s, with the others %s" % (name, key, a.get(key), t.get(key)))
    failures += below_floors(name, a, wanted, "alone")
    failures += below_floors(name, t, wanted, "with the others")
    if "error" in a:
        failures.append("%s: stopped with \"%s\"" % (name, a["error"]))
    return failures


def main():
    wanted, arguments = floors(sys.argv[1:])
    if not arguments:
        raise SystemExit(__doc__)
    program = arguments[0]
    work = arguments[1] if len(arguments) > 1 else os.getcwd()
    os.makedirs(work, exist_ok=True)
    base = os.path.join(work, os.path.basename(program))
    names = listed(program)
    # Checked before the runs: a misspelt or renamed case fails at once.
    failures = unmatched_bounds(names, wanted)
    if failures:
        print("\n".join(failures))
        return 1
    # The name as a whole: "^BattleScreenFrame/1$" picks one instance of a family. Four processes
    # at a time, the full run among them: each process's figures are its own whatever runs beside.
    with concurrent.futures.ThreadPoolExecutor(max_workers=JOBS) as pool:
        full = pool.submit(run, program, base + "-together.json")
        runs = list(pool.map(lambda item: run(program, "%s-alone-%d.json" % (base, item[0]),
                                              "^%s$" % re.escape(item[1])), enumerate(names)))
        together = {r["name"]: figures(r) for r in full.result()}
    failed = set()
    for name, alone in zip(names, runs):
        before = len(failures)
        failures += checked(name, alone, together, wanted)
        if len(failures) > before:
            failed.add(name)
    for line in failures:
        print(line)
    print("%d passed, %d failed" % (len(names) - len(failed), len(failed)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
