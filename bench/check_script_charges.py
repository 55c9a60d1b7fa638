#!/usr/bin/env python3
"""Holds what each script function is charged against what its work was measured to cost.

bench_game's ScriptFunctionCharge cases call every function of the script table (read from the
table, so a new one is among them unlisted) and report per call what the sandbox charged
("charged") and what the call's work took, in the virtual machine's instructions ("measured").
The charges are counts, the same in every build and on every machine; the measures are times,
recorded once from the Release build into a table (COSTS: one "name instructions" line a
function). The check fails for a function without a recorded cost, a recorded function the
table no longer holds, a case whose calls were refused (it measured no work), and a charge
below its recorded cost.

  check_script_charges.py BENCH COSTS             the check (one run of each case)
  check_script_charges.py BENCH COSTS --record N  measures again, N repetitions, and writes COSTS
                                                  with each function's median (run it on cores of
                                                  its own: taskset -c 2-7)
"""
import json
import math
import os
import subprocess
import sys
import tempfile

FAMILY = "ScriptFunctionCharge/"


def run_cases(bench, runs, repetitions):
    # The cases unlock achievements and save: a home of their own keeps the player's data apart.
    home = tempfile.TemporaryDirectory(prefix="kvx-script-charges-")
    env = dict(os.environ, KVX_SCRIPT_CHARGE_RUNS=str(runs), HOME=home.name)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    command = [bench, "--benchmark_filter=^" + FAMILY, "--benchmark_format=json"]
    if repetitions > 1:
        command += ["--benchmark_repetitions=%d" % repetitions, "--benchmark_report_aggregates_only=true"]
    with home:
        result = subprocess.run(command, env=env, stdout=subprocess.PIPE, check=False)
    if result.returncode != 0:
        sys.exit("%s ended with %d" % (bench, result.returncode))
    cases = {}
    for case in json.loads(result.stdout)["benchmarks"]:
        if repetitions > 1 and case.get("aggregate_name") != "median":
            continue
        name = case.get("run_name", case["name"])[len(FAMILY):].split("/")[0]
        cases[name] = case
    return cases


def read_costs(path):
    costs = {}
    with open(path) as table:
        for line in table:
            line = line.split("#", 1)[0].strip()
            if line:
                name, instructions = line.split()
                costs[name] = float(instructions)
    return costs


def problems(cases, costs):
    found = []
    for name, case in cases.items():
        if case.get("error_occurred"):
            found.append("%s: %s" % (name, case.get("error_message", "skipped")))
            continue
        if case.get("refused", 0) > 0:
            found.append("%s: its case's calls were refused, so it measures no work" % name)
        if name not in costs:
            found.append("%s: no measured cost recorded" % name)
        elif case["charged"] < costs[name]:
            found.append("%s: charged %.0f instructions, its work measured %.0f" % (name, case["charged"], costs[name]))
    for name in costs:
        if name not in cases:
            found.append("%s: recorded, but the script table holds no such function" % name)
    return found


def record(cases, path):
    with open(path, "w") as table:
        table.write("# What one call of each script function costs, in the virtual machine's instructions' time,\n"
                    "# the median of the repetitions of bench_game's ScriptFunctionCharge cases (Release):\n"
                    "#   taskset -c 2-7 bench/check_script_charges.py build/release/bench/bench_game "
                    "bench/script_function_costs.txt --record 5\n")
        for name, case in cases.items():
            table.write("%s %d\n" % (name, math.ceil(case["measured"])))
            print("%-32s measured %10.0f charged %10.0f" % (name, case["measured"], case["charged"]))


def main():
    if len(sys.argv) not in (3, 5) or (len(sys.argv) == 5 and sys.argv[3] != "--record"):
        sys.exit(__doc__)
    bench, path = sys.argv[1], sys.argv[2]
    if len(sys.argv) == 5:
        record(run_cases(bench, 64, int(sys.argv[4])), path)
        return 0
    found = problems(run_cases(bench, 1, 1), read_costs(path))
    for problem in found:
        print(problem)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
