#!/usr/bin/env python3
"""Fails when a source includes a header from a layer above its own.

The engine's layers, lowest first: foundation, render, graphics, ui, app; the game above them all,
and inside the game: world, then rules, then menus, then flow. A file may include its own layer and
those below, and nothing else: no two layers share a rank. Tests under tests/<layer>/ and benchmarks under
bench/<layer>/ follow the layer they test.

A test program links its layer's library, which brings the layers below it: the check also reads
each kvx_layer_tests(<layer> <library> ...) of tests/CMakeLists.txt and fails when the library
belongs to a layer above the tests' own, so no test leans on code its layer may not use. The
benchmark programs are held to the same: each kvx_layer_bench(<folder> <library>) of
bench/CMakeLists.txt.

Run from anywhere: python3 scripts/check-layers.py [repository folder]
"""
import os
import re
import sys

ROOT = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
RANK = {
    "foundation": 0, "render": 1, "graphics": 2, "ui": 3, "app": 4,
    "game/world": 5, "game/rules": 6, "game/menus": 7, "game/flow": 8,
    "game/content": 9,
}
# The libraries named after a game folder ("game_world"), and the whole game's.
WHOLE_GAME_LIBRARY = "game"
TEST_LINK = re.compile(r'^\s*kvx_layer_tests\(\s*(\S+)\s+([^\s)]+)', re.MULTILINE)
BENCH_LINK = re.compile(r'^\s*kvx_layer_bench\(\s*(\S+)\s+([^\s)]+)', re.MULTILINE)
# A benchmark folder is named as its layer's but for the game's: bench/world measures the world,
# bench/game the whole game (ranked as the game's content tests, which link all of it).
BENCH_FOLDER_LAYER = {"world": "game/world", "game": "game/content"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def layer_of(path):
    """The layer a path under the repository (or a header path) belongs to, or None."""
    parts = path.split("/")
    if parts and parts[0] in ("tests", "bench"):
        parts = parts[1:]
        if parts and parts[0] == "world":  # bench/world measures the game's world
            parts = ["game"] + parts
    if not parts:
        return None
    if parts[0] == "game":
        return "/".join(parts[:2]) if len(parts) > 2 and "/".join(parts[:2]) in RANK else None
    return parts[0] if parts[0] in RANK else None


def sources():
    for top in ("foundation", "render", "graphics", "ui", "app", "game", "tests", "bench"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), ROOT).replace(os.sep, "/")


def upward_includes():
    found = set()
    for path in sources():
        own = layer_of(path)
        if own is None:
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        for header in INCLUDE.findall(text):
            target = layer_of(header)
            if target is not None and RANK[target] > RANK[own]:
                found.add(f"{path} -> {header}")
    return found


def layer_of_library(library):
    """The layer a library of the build holds, or None for a library that is no layer's."""
    if library == WHOLE_GAME_LIBRARY:
        return "game/content"
    if library.startswith("game_"):
        library = "game/" + library[len("game_"):]
    return library if library in RANK else None


def link_problems(folder, pattern, kind, layer_of_folder=lambda name: name):
    """What the programs declared by `pattern` in <folder>/CMakeLists.txt link above their layer."""
    path = os.path.join(ROOT, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as handle:
        text = handle.read()
    problems = []
    for name, library in pattern.findall(text):
        layer = layer_of_folder(name)
        held = layer_of_library(library)
        if layer not in RANK:
            problems.append(f"the {kind} of {name} belong to no layer")
        elif held is None:
            problems.append(f"the {kind} of {name} link {library}, which is no layer's library")
        elif RANK[held] > RANK[layer]:
            problems.append(f"the {kind} of {name} link {library}, a layer above their own")
    return problems


def test_link_problems():
    return link_problems("tests", TEST_LINK, "tests")


def bench_folder_layer(name):
    return BENCH_FOLDER_LAYER.get(name, name)


def unlinked_bench_folders():
    """Layer folders of bench/ with sources that no kvx_layer_bench line names: such a program
    would be made some other way, unchecked."""
    path = os.path.join(ROOT, "bench", "CMakeLists.txt")
    named = set()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as handle:
            named = {name for name, _ in BENCH_LINK.findall(handle.read())}
    problems = []
    bench = os.path.join(ROOT, "bench")
    for name in sorted(os.listdir(bench) if os.path.isdir(bench) else []):
        if bench_folder_layer(name) not in RANK or name in named:
            continue
        for _, _, files in os.walk(os.path.join(bench, name)):
            if any(file.endswith(SOURCE_SUFFIXES) for file in files):
                problems.append(f"bench/{name} holds benchmarks that no kvx_layer_bench({name} <library>) links")
                break
    return problems


def bench_link_problems():
    return link_problems("bench", BENCH_LINK, "benchmarks", bench_folder_layer) + unlinked_bench_folders()


def main():
    problems = [f"includes a layer above its own: {entry}" for entry in sorted(upward_includes())]
    problems += test_link_problems()
    problems += bench_link_problems()
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
