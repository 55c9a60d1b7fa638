#!/usr/bin/env python3
"""The main road, replayed: the game program played by two replay files, the second continuing
what the first saved, each checked leg by leg.

  check_road.py GAME RESOURCES FIXTURES WORK_FOLDER

Both processes run with the stepped clock, a fixed seed, the offscreen video driver, the dummy
audio driver and fresh Library, cloud and Documents folders under WORK_FOLDER, which also keeps
every screenshot and dump for a person to look at. The replays are tests/fixtures/road/
road1-keyboard.replay and road2-pad.replay. A failure names the leg and the first check that
differs; the exit status is 1 then, else 0.
"""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_menu_frame import read_png  # noqa: E402

SEED = "4049"
WINDOW = (480, 320)


class LegFailure(Exception):
    def __init__(self, leg, check):
        super().__init__("%s: %s" % (leg, check))


class Run:
    """One process's output folder: its dumps and shots, read on demand."""

    def __init__(self, folder):
        self.folder = folder

    def dump(self, name):
        path = os.path.join(self.folder, name)
        with open(path) as f:
            return json.load(f)

    def shot(self, name):
        return read_png(os.path.join(self.folder, name))


def run_game(game, resources, fixtures, work, replay, out, timeout):
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ)
    env.update({
        "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy",
        "KVX_RESOURCE_DIR": resources, "KVX_FIXTURE_DIR": fixtures,
        "KVX_WINDOW_SIZE": "%dx%d" % WINDOW, "KVX_RAND_SEED": SEED,
        "KVX_REPLAY": os.path.join(fixtures, "road", replay),
        "HOME": work, "KVX_LIBRARY_DIR": os.path.join(work, "lib"),
        "KVX_CLOUD_DIR": os.path.join(work, "cloud"), "KVX_DOCUMENTS_DIR": os.path.join(work, "docs"),
    })
    done = subprocess.run([game], cwd=out, env=env, timeout=timeout, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    with open(os.path.join(out, "output.txt"), "w") as f:
        f.write(done.stdout)
    return done.returncode, done.stdout


# Reading the dumps.

def game_of(state, leg):
    game = state.get("game")
    if not isinstance(game, dict):
        raise LegFailure(leg, "no running game in the dump (controllers %s)" % state.get("controllers"))
    return game


def expect(leg, what, actual, wanted):
    if actual != wanted:
        raise LegFailure(leg, "%s is %r, wanted %r" % (what, actual, wanted))


def expect_true(leg, what, holds, detail=""):
    if not holds:
        raise LegFailure(leg, what + (" (%s)" % detail if detail else ""))


def no_script_error(leg, state):
    expect(leg, "the script error count", state.get("scriptErrors"), 0)


def shows(state, controller):
    return controller in state.get("controllers", [])


# Reading the shots.

def share(rows, box, test):
    """The share of the pixels in box (x0, y0, x1, y1) for which test(r, g, b) holds."""
    x0, y0, x1, y1 = box
    total = hits = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            total += 1
            hits += 1 if test(*rows[y][x][:3]) else 0
    return hits / total if total else 0.0


def equal_share(first, second):
    """The share of pixels two frames of one size have alike (each channel within 8)."""
    rows_a, rows_b = first[2], second[2]
    total = alike = 0
    for line_a, line_b in zip(rows_a, rows_b):
        for a, b in zip(line_a, line_b):
            total += 1
            alike += 1 if all(abs(p - q) <= 8 for p, q in zip(a[:3], b[:3])) else 0
    return alike / total if total else 0.0


def main():
    game, resources, fixtures, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    for folder in ("lib", "cloud", "docs"):
        os.makedirs(os.path.join(work, folder))
    failures = []
    try:
        import road_legs
        road_legs.check(run_game, Run, game, resources, fixtures, work)
    except LegFailure as failure:
        failures.append(str(failure))
    for failure in failures:
        print("FAILED", failure)
    print("screenshots and dumps kept in", work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
