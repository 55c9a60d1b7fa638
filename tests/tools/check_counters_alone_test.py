#!/usr/bin/env python3
"""The counter check on a stand-in benchmark program: a bound holds the one case it names, or
every case its "NAME*" begins, never a case whose name only begins with it; a bound naming no case
fails; a name may hold colons; a counter that differs alone and with the others fails. Every bound
that bench/CMakeLists.txt gives is read as the check reads it."""
import importlib.util
import json
import os
import re
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
CHECK = os.path.join(ROOT, "bench", "check_counters_alone.py")

# A benchmark program in miniature: lists its cases, runs those the filter picks and writes their
# counters as Google Benchmark's JSON does. A counter given as [alone, together] differs by run.
PROGRAM = r'''#!%s
import json, re, sys
cases = json.loads(%r)
arguments = dict(a.split("=", 1) if "=" in a else (a, "") for a in sys.argv[1:])
if "--benchmark_list_tests" in arguments:
    print("\n".join(name for name, _ in cases))
    sys.exit(0)
picked = arguments.get("--benchmark_filter")
results = []
for name, counters in cases:
    if picked is not None and not re.search(picked, name):
        continue
    row = {"name": name, "run_type": "iteration", "iterations": 1, "real_time": 1.0, "cpu_time": 1.0}
    for key, value in counters.items():
        row[key] = value if not isinstance(value, list) else value[0 if picked else 1]
    results.append(row)
with open(arguments["--benchmark_out"], "w") as out:
    json.dump({"benchmarks": results}, out)
'''


def check(cases, bounds):
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "bench_case")
        with open(program, "w") as f:
            f.write(PROGRAM % (sys.executable, json.dumps(cases)))
        os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
        done = subprocess.run([sys.executable, CHECK, program, work] + bounds, capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


QUADS = [("Draw2000TexturedQuads", {"draws": 2}), ("Draw2000TexturedQuadsAlternatingTextures", {"draws": 2000})]
ACTORS = [("WorldFrameActorsStanding", {"actors_seen": 20}), ("WorldFrameActorsWalking", {"actors_seen": 12})]

CASES = [
    # (what, cases, bounds, expected return code, expected words in the report)
    ("a bound holds only the case it names whole", QUADS, ["--at-most", "Draw2000TexturedQuads:draws=2"], 0,
     "2 passed, 0 failed"),
    ("a named case over its bound fails", QUADS, ["--at-most", "Draw2000TexturedQuadsAlternatingTextures:draws=1000"],
     1, "Draw2000TexturedQuadsAlternatingTextures: draws alone 2000"),
    ("a bound marked with a star holds every case it begins", ACTORS, ["--at-least", "WorldFrameActors*:actors_seen=16"],
     1, "WorldFrameActorsWalking: actors_seen alone 12"),
    ("a bound marked with a star passes when every case keeps it", ACTORS,
     ["--at-least", "WorldFrameActors*:actors_seen=12"], 0, "2 passed, 0 failed"),
    ("a bound on only the beginning of a name names no case", ACTORS,
     ["--at-least", "WorldFrameActors:actors_seen=16"], 1, "WorldFrameActors:actors_seen: names no benchmark"),
    ("a misspelt case fails before anything runs", QUADS, ["--at-most", "Draw2000TexturedQuad:draws=2"], 1,
     "names no benchmark"),
    ("a name with colons keeps them", [("Frame/iterations:600", {"draws": 7})],
     ["--at-most", "Frame/iterations:600:draws=6"], 1, "Frame/iterations:600: draws alone 7"),
    ("a counter that differs alone and with the others fails", [("Frame", {"draws": [17, 18]})], [], 1,
     "Frame: draws alone 17, with the others 18"),
    ("the same counters both ways pass", [("Frame", {"draws": [17, 17]})], [], 0, "1 passed, 0 failed"),
]


def bounds_in_cmake():
    with open(os.path.join(ROOT, "bench", "CMakeLists.txt")) as f:
        return re.findall(r"--at-(?:least|most)\s+(\S+?)\)?\s", f.read())


def main():
    failures = []
    for what, cases, bounds, code, words in CASES:
        got, report = check(cases, bounds)
        if got != code or words not in report:
            failures.append("%s: returned %d (wanted %d), report:\n%s" % (what, got, code, report))
    spec = importlib.util.spec_from_file_location("check_counters_alone", CHECK)
    checker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(checker)
    shipped = bounds_in_cmake()
    if not shipped:
        failures.append("no bounds found in bench/CMakeLists.txt")
    for bound in shipped:
        parsed, _ = checker.floors(["--at-most", bound])
        name = parsed[0][0]
        # A bare beginning of a name would hold no case now: a whole name, or one marked with a star.
        if "*" in name[:-1]:
            failures.append("%s: a star stands only at the end of a name" % bound)
    for line in failures:
        print(line)
    print("%d cases, %d bounds of bench/CMakeLists.txt, %d failed" % (len(CASES), len(shipped), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
