#!/usr/bin/env python3
"""The layer check on small trees: an include up a layer fails, across or down passes; a test or
benchmark program linking a library above its layer fails."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as handle:
                handle.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stderr


CASES = [
    # (what, files, expected return code, expected words in the report)
    ("down and within a layer pass",
     {"ui/KUView.cpp": '#include "foundation/KFString.h"\n#include "ui/KUView.h"\n',
      "game/flow/A.cpp": '#include "game/menus/B.h"\n#include "game/world/Map.h"\n#include "game/flow/C.h"\n',
      "game/menus/B.cpp": '#include "game/rules/Party.h"\n#include "game/menus/B.h"\n'}, 0, ""),
    ("menus including flow fail",
     {"game/menus/B.cpp": '#include "game/flow/GameViewController.h"\n'}, 1,
     "game/menus/B.cpp -> game/flow/GameViewController.h"),
    ("the menus' tests including flow fail",
     {"tests/game/menus/BTest.cpp": '#include "game/flow/ScriptHandler.h"\n'}, 1,
     "tests/game/menus/BTest.cpp -> game/flow/ScriptHandler.h"),
    ("the menus' tests linking flow fail",
     {"tests/CMakeLists.txt": "kvx_layer_tests(game/menus game_flow ${drawing})\n"}, 1,
     "the tests of game/menus link game_flow, a layer above"),
    ("the engine including the game fails",
     {"foundation/KFThing.cpp": '#include "game/world/Map.h"\n'}, 1,
     "foundation/KFThing.cpp -> game/world/Map.h"),
    ("render including ui fails", {"render/KC.h": '  #  include "ui/KUView.h"\n'}, 1, "render/KC.h -> ui/KUView.h"),
    ("world including flow fails", {"game/world/Actor.cpp": '#include "game/flow/GameViewController.h"\n'}, 1,
     "game/world/Actor.cpp -> game/flow/GameViewController.h"),
    ("a test follows its layer", {"tests/graphics/T.cpp": '#include "app/X.h"\n'}, 1, "tests/graphics/T.cpp"),
    ("tests linking their own layer pass",
     {"tests/CMakeLists.txt": "kvx_layer_tests(game/world game_world ${x})\nkvx_layer_tests(game/flow game_menus)\n"
                              "kvx_layer_tests(game/content game)\n"}, 0, ""),
    ("tests linking a layer above fail",
     {"tests/CMakeLists.txt": "kvx_layer_tests(game/world game_flow ${drawing})\n"}, 1,
     "the tests of game/world link game_flow"),
    ("tests linking the whole game below the top fail",
     {"tests/CMakeLists.txt": "function(kvx_layer_tests layer library)\nkvx_layer_tests(ui game)\n"}, 1,
     "the tests of ui link game"),
    ("benchmarks linking their own layer pass",
     {"bench/CMakeLists.txt": "function(kvx_layer_bench layer library)\nkvx_layer_bench(foundation foundation)\n"
                              "kvx_layer_bench(app app)\nkvx_layer_bench(world game_world)\nkvx_layer_bench(game game)\n"},
     0, ""),
    ("benchmarks of the foundation linking the whole game fail",
     {"bench/CMakeLists.txt": "kvx_layer_bench(foundation game)\n"}, 1, "the benchmarks of foundation link game"),
    ("benchmarks of the world linking flow fail",
     {"bench/CMakeLists.txt": "kvx_layer_bench(world game_flow)\n"}, 1, "the benchmarks of world link game_flow"),
    ("benchmarks of ui linking app fail",
     {"bench/CMakeLists.txt": "  kvx_layer_bench( ui app)\n"}, 1, "the benchmarks of ui link app, a layer above"),
    ("benchmarks in a folder of no layer fail",
     {"bench/CMakeLists.txt": "kvx_layer_bench(tools foundation)\n"}, 1, "the benchmarks of tools belong to no layer"),
    ("a benchmark folder that no kvx_layer_bench line names fails",
     {"bench/ui/ViewBench.cpp": '#include "ui/KUView.h"\n', "bench/tools/convert.cpp": "\n",
      "bench/CMakeLists.txt": "foreach(layer ui world)\n  target_link_libraries(bench_${layer} PRIVATE game)\n"
                              "endforeach()\nkvx_layer_bench(world game_world)\n"},
     1, "bench/ui holds benchmarks that no kvx_layer_bench(ui <library>) links"),
    ("system headers and outside libraries are not layers",
     {"foundation/F.cpp": '#include <SDL.h>\n#include "tinyxml.h"\n#include "lua.h"\n'}, 0, ""),
]


def main():
    failures = 0
    for what, files, code, words in CASES:
        got, report = run(files)
        if got != code or words not in report:
            failures += 1
            print(f"FAIL {what}: exit {got} (wanted {code}), report: {report!r}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
