#!/usr/bin/env python3
"""Fails when what README.md and docs/ARCHITECTURE.md say of the code no longer holds.

A count or a list of files in the docs goes stale the day a file is added; each one the docs keep
is checked here against the tree, and the rest are left out of the docs:
- ARCHITECTURE.md's sentence on who includes `GameViewController.h` names, in backticks, every
  class whose files include it (a class's files: its own and its parts', "<Class><Part>.cpp"),
  the controller's own files aside, and no other;
- README.md's batch size of the unity build (`KVX_UNITY_BATCH_SIZE` = N) is the default the
  build sets;
- docs/PERFORMANCE.md's table of the benchmarks' counter bounds ("| Case | Counter | Held to |")
  lists exactly the bounds bench/CMakeLists.txt gives bench/check_counters_alone.py, each with its
  value. The bounds are read by evaluating that file's set(), list(APPEND) and foreach() the way
  CMake does, so the check holds in a tree configured without the benchmarks too.

Run from anywhere: python3 scripts/check-doc-figures.py [repository folder]
"""
import os
import re
import sys

ROOT = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PRODUCTION = ["foundation", "render", "graphics", "ui", "app", "game"]
SCREEN = "GameViewController"
SCREEN_INCLUDE = re.compile(r'^\s*#\s*include\s+"game/flow/GameViewController\.h"', re.MULTILINE)
INCLUDERS_SENTENCE = re.compile(r"[^.]*\binclude `GameViewController\.h`[^.]*\.", re.DOTALL)
BACKTICKED = re.compile(r"`([A-Za-z][A-Za-z0-9]*)`")
BACKTICKED_ANY = re.compile(r"`([^`]+)`")
BATCH_IN_README = re.compile(r"`KVX_UNITY_BATCH_SIZE`\s*=\s*(\d+)")
BATCH_IN_BUILD = re.compile(r'set\(KVX_UNITY_BATCH_SIZE\s+(\d+)\s+CACHE')


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as handle:
        return handle.read()


def production_files():
    for top in PRODUCTION:
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def class_of(path, names):
    """The longest name the file's stem is, or starts with before a part's capital letter."""
    stem = os.path.splitext(os.path.basename(path))[0]
    owners = [n for n in names if stem == n or (stem.startswith(n) and stem[len(n)].isupper())]
    return max(owners, key=len) if owners else stem


def check_screen_includers(failures):
    doc = read("docs/ARCHITECTURE.md")
    sentences = INCLUDERS_SENTENCE.findall(doc)
    if len(sentences) != 1:
        failures.append("docs/ARCHITECTURE.md: %d sentences say who includes `GameViewController.h`, "
                        "not one" % len(sentences))
        return
    named = set(BACKTICKED.findall(sentences[0])) - {SCREEN}
    includers = {}
    for path in production_files():
        with open(path, encoding="utf-8", errors="replace") as handle:
            if SCREEN_INCLUDE.search(handle.read()):
                owner = class_of(path, named | {SCREEN})
                includers.setdefault(owner, []).append(os.path.relpath(path, ROOT))
    includers.pop(SCREEN, None)
    for owner in sorted(set(includers) - named):
        failures.append("docs/ARCHITECTURE.md does not name `%s`, whose %s include GameViewController.h"
                        % (owner, ", ".join(includers[owner])))
    for name in sorted(named - set(includers)):
        failures.append("docs/ARCHITECTURE.md names `%s` as including GameViewController.h; none of its "
                        "files does" % name)


def check_batch_size(failures):
    said = BATCH_IN_README.findall(read("README.md"))
    built = BATCH_IN_BUILD.findall(read("CMakeLists.txt"))
    if len(built) != 1:
        failures.append("CMakeLists.txt sets no one default of KVX_UNITY_BATCH_SIZE")
        return
    for figure in said:
        if figure != built[0]:
            failures.append("README.md gives the unity batch size as %s; CMakeLists.txt sets %s"
                            % (figure, built[0]))


COMMAND = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*\(")
ARGUMENT = re.compile(r'"((?:[^"\\]|\\.)*)"|([^\s()"]+)')
VARIABLE = re.compile(r"\$\{([A-Za-z0-9_]*)\}")
COUNTER_CHECK = "check_counters_alone.py"
BOUND_KINDS = {"--at-least": "least", "--at-most": "most"}
BOUNDS_HEADER = "| Case | Counter | Held to |"
HELD_TO = re.compile(r"at (least|most) (\d{1,3}(?:,\d{3})*(?:(?:, | and )\d{1,3}(?:,\d{3})*)*)")
NUMBER_SEPARATOR = re.compile(r", | and ")


def cmake_commands(text):
    """Each command of a CMake file as (name, [raw arguments]); comments dropped."""
    text = re.sub(r'("(?:[^"\\]|\\.)*")|#[^\n]*', lambda m: m.group(1) or "", text)
    commands, at = [], 0
    while True:
        start = COMMAND.search(text, at)
        if not start:
            return commands
        depth, end = 1, start.end()
        while depth and end < len(text):
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        body = text[start.end():end - 1]
        commands.append((start.group(1).lower(), [m.group(1) if m.group(1) is not None else m.group(2)
                                                  for m in ARGUMENT.finditer(body)]))
        at = end


def expand(argument, variables):
    """${NAME} replaced, innermost first, as CMake nests them; an unquoted list splits on ';'."""
    while True:
        inner = VARIABLE.search(argument)
        if not inner:
            return [part for part in argument.split(";") if part != ""]
        argument = argument[:inner.start()] + variables.get(inner.group(1), "") + argument[inner.end():]


def run_cmake(commands, variables, given):
    """set(), list(APPEND) and foreach() evaluated; every branch of if() taken; the arguments of
    each add_test() that runs the counter check collected in given."""
    index = 0
    while index < len(commands):
        name, raw = commands[index]
        arguments = [part for argument in raw for part in expand(argument, variables)]
        if name == "foreach":
            depth, end = 1, index + 1
            while depth:
                depth += {"foreach": 1, "endforeach": -1}.get(commands[end][0], 0)
                end += 1
            for item in arguments[1:]:
                variables[arguments[0]] = item
                run_cmake(commands[index + 1:end - 1], variables, given)
            index = end
            continue
        if name == "set" and arguments:
            variables[arguments[0]] = ";".join(a for a in arguments[1:] if a not in ("CACHE", "PARENT_SCOPE"))
        elif name == "list" and arguments[:1] == ["APPEND"] and len(arguments) > 1:
            before = [variables[arguments[1]]] if variables.get(arguments[1]) else []
            variables[arguments[1]] = ";".join(before + arguments[2:])
        elif name == "add_test" and any(a.endswith(COUNTER_CHECK) for a in arguments):
            given.append(arguments)
        index += 1


def bounds_given():
    """{(case, counter, "least"|"most"): value} of every bound the counter checks are run with."""
    given, bounds = [], {}
    run_cmake(cmake_commands(read("bench/CMakeLists.txt")), {}, given)
    for arguments in given:
        for kind, bound in zip(arguments, arguments[1:]):
            if kind in BOUND_KINDS:
                target, value = bound.rsplit("=", 1)
                case, counter = target.rsplit(":", 1)
                bounds[(case, counter, BOUND_KINDS[kind])] = int(value)
    return bounds


def bounds_in_table(failures):
    """The same mapping, read from PERFORMANCE.md's table: each case of a row takes, for its i-th
    counter, the i-th figure of "at least/at most N, M and K"."""
    lines = read("docs/PERFORMANCE.md").splitlines()
    starts = [i for i, line in enumerate(lines) if line.strip() == BOUNDS_HEADER]
    if len(starts) != 1:
        failures.append("docs/PERFORMANCE.md: %d tables of the counter bounds, not one" % len(starts))
        return {}
    bounds = {}
    for line in lines[starts[0] + 2:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        held = HELD_TO.match(cells[2]) if len(cells) == 3 else None
        cases, counters = (BACKTICKED_ANY.findall(cell) for cell in cells[:2]) if held else ([], [])
        values = [int(n.replace(",", "")) for n in NUMBER_SEPARATOR.split(held.group(2))] if held else []
        if not cases or len(counters) != len(values):
            failures.append("docs/PERFORMANCE.md: the counter bound row %r is not \"| `case`, ... | "
                            "`counter`, ... | at least/at most N, ... |\" with one figure for each "
                            "counter" % line)
            continue
        for case in cases:
            for counter, value in zip(counters, values):
                if (case, counter, held.group(1)) in bounds:
                    failures.append("docs/PERFORMANCE.md lists %s:%s at %s more than once"
                                    % (case, counter, held.group(1)))
                bounds[(case, counter, held.group(1))] = value
    return bounds


def check_counter_bounds(failures):
    given = bounds_given()
    said = bounds_in_table(failures)
    if not given:
        failures.append("bench/CMakeLists.txt gives the counter checks no bound")
    for key in sorted(set(given) - set(said)):
        failures.append("docs/PERFORMANCE.md does not list the bound %s:%s at %s %d" % (key + (given[key],)))
    for key in sorted(set(said) - set(given)):
        failures.append("docs/PERFORMANCE.md lists %s:%s at %s %d; no counter check holds it"
                        % (key + (said[key],)))
    for key in sorted(set(said) & set(given)):
        if said[key] != given[key]:
            failures.append("docs/PERFORMANCE.md holds %s:%s at %s %d; the check holds it to %d"
                            % (key + (said[key], given[key])))
    print("%d counter bounds given to the counter checks, %d in docs/PERFORMANCE.md"
          % (len(given), len(said)))


def main():
    failures = []
    check_screen_includers(failures)
    check_batch_size(failures)
    check_counter_bounds(failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
