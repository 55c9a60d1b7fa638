#!/usr/bin/env python3
"""Fails when what README.md and docs/ARCHITECTURE.md say of the code no longer holds.

A count or a list of files in the docs goes stale the day a file is added; each one the docs keep
is checked here against the tree, and the rest are left out of the docs:
- ARCHITECTURE.md's sentence on who includes `GameViewController.h` names, in backticks, every
  class whose files include it (a class's files: its own and its parts', "<Class><Part>.cpp"),
  the controller's own files aside, and no other;
- README.md's batch size of the unity build (`KVX_UNITY_BATCH_SIZE` = N) is the default the
  build sets.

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


def main():
    failures = []
    check_screen_includers(failures)
    check_batch_size(failures)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
