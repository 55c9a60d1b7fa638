#!/usr/bin/env python3
"""The doc figures check on small trees: the table of counter bounds in docs/PERFORMANCE.md passes
when it lists exactly the bounds bench/CMakeLists.txt gives the counter checks (those built in a
foreach and reached through a layer's variable included), and fails naming a bound the table
leaves out, a row no check holds, a figure that differs, a bound listed twice and a row it cannot
read."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "check-doc-figures.py")

# What the other checks of the script need to pass, so that each case shows the bounds' check alone.
TREE = {
    "README.md": "Built in batches of `KVX_UNITY_BATCH_SIZE` = 8 sources.\n",
    "CMakeLists.txt": 'set(KVX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources a batch")\n',
    "docs/ARCHITECTURE.md": "Only `TitleFace` include `GameViewController.h`.\n",
    "game/flow/TitleFace.cpp": '#include "game/flow/GameViewController.h"\n',
}

BENCH = """# Bounds of the scenes, one list built in a loop.
set(scene_bounds)
foreach(scene SceneA SceneB)
  list(APPEND scene_bounds --at-most ${scene}:draws=10)
endforeach()
set(counters_floor_game --at-least Open:allocations=1000 ${scene_bounds})
set(counters_floor_render --at-most Menu:draws=16 # a fill joins its label
    --at-most Menu:program_switches=0)
# --at-most Commented:draws=1
set(not_given --at-most Ghost:draws=3)
if(KVX_TESTS)
  foreach(layer game render)
    add_test(NAME bench_${layer}_counters_alone
      COMMAND ${KVX_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/check_counters_alone.py $<TARGET_FILE:bench_${layer}>
              ${work} ${counters_floor_${layer}})
  endforeach()
endif()
"""

TABLE = """# Performance

| Case | Counter | Held to |
|---|---|---|
| `Open` | `allocations` | at least 1,000 (counted at all) |
| `SceneA`, `SceneB` | `draws` | at most 10 |
| `Menu` | `draws`, `program_switches` | at most 16 and 0 (a fill joins its label) |

After the table.
"""


def run(bench, table):
    with tempfile.TemporaryDirectory() as root:
        files = dict(TREE, **{"bench/CMakeLists.txt": bench, "docs/PERFORMANCE.md": table})
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as handle:
                handle.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def row(old, new):
    return TABLE.replace(old, new)


CASES = [
    # (what, bench/CMakeLists.txt, docs/PERFORMANCE.md, expected return code, expected words)
    ("a table of every bound given passes", BENCH, TABLE, 0,
     "5 counter bounds given to the counter checks, 5 in docs/PERFORMANCE.md"),
    ("a bound built in the loop and left out of the table fails", BENCH,
     row("`SceneA`, `SceneB`", "`SceneA`"), 1,
     "does not list the bound SceneB:draws at most 10"),
    ("a bound reached through a layer's variable and left out fails", BENCH,
     row("| `Open` | `allocations` | at least 1,000 (counted at all) |\n", ""), 1,
     "does not list the bound Open:allocations at least 1000"),
    ("a row of a bound set but never given to a check fails", BENCH,
     row("| `Menu` |", "| `Ghost` | `draws` | at most 3 |\n| `Menu` |"), 1,
     "lists Ghost:draws at most 3; no counter check holds it"),
    ("a row of a bound only a comment gives fails", BENCH,
     row("| `Menu` |", "| `Commented` | `draws` | at most 1 |\n| `Menu` |"), 1,
     "lists Commented:draws at most 1; no counter check holds it"),
    ("a figure that differs fails", BENCH, row("at most 16 and 0", "at most 32 and 0"), 1,
     "holds Menu:draws at most 32; the check holds it to 16"),
    ("a bound the check was given anew and the table kept fails", BENCH.replace("draws=10", "draws=12"),
     TABLE, 1,
     "holds SceneA:draws at most 10; the check holds it to 12"),
    ("a bound listed twice fails, though one of its rows is right", BENCH,
     row("| `Menu` |", "| `Menu` | `draws` | at most 99 |\n| `Menu` |"), 1,
     "lists Menu:draws at most more than once"),
    ("a floor given as a ceiling fails", BENCH, row("at least 1,000", "at most 1,000"), 1,
     "does not list the bound Open:allocations at least 1000"),
    ("a row with fewer figures than counters fails", BENCH, row("at most 16 and 0", "at most 16"), 1,
     "is not \"| `case`, ... | `counter`, ... | at least/at most N, ... |\""),
    ("a page without the table fails", BENCH, "# Performance\n", 1,
     "0 tables of the counter bounds, not one"),
]


def main():
    failures = []
    for what, bench, table, code, words in CASES:
        got, report = run(bench, table)
        if got != code or words not in report:
            failures.append("%s: returned %d (wanted %d), report:\n%s" % (what, got, code, report))
    for line in failures:
        print(line)
    print("%d cases, %d failed" % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
