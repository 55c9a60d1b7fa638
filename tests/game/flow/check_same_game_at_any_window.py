#!/usr/bin/env python3
"""The same seed and the same keys give the same game at any window; another seed another game.

  check_same_game_at_any_window.py GAME RESOURCES FIXTURES WORK_FOLDER

The main road's first replay (tests/fixtures/road/road1-keyboard.replay) up to the world map,
with the title screen first left alone long enough for its demonstration to play and a key to
end it, then the party walking back and forth beside Derwent with a dump after every step until
the first battle comes, and fighting it out. It is played with one seed at three window shapes
(one of them portrait, where the title shows the continue screen on the second screen beside the
demonstration) and with a second seed at the first shape. Every run must agree with the first on
the game's state and the game's generators at every dump, so on the step of the first battle,
the enemies met and the battle's outcome; the second seed's generators must differ. Exits 1
naming the first disagreement, else 0.
"""
import json
import os
import shutil
import subprocess
import sys

SEED = "4049"
OTHER_SEED = "77"
WINDOWS = ("480x320", "480x800", "1024x768")
TIMEOUT = 900  # only catches a hang: the clock is stepped, and a sanitizer build on busy cores is slow
WALK_STEPS = 20
FIGHT_PRESSES = 47


class Failure(Exception):
    pass


def replay_text(fixtures):
    """The road's first legs to the world map, the idle title inserted, then the walk and the fight."""
    with open(os.path.join(fixtures, "road", "road1-keyboard.replay")) as f:
        road = f.read().split("\n")
    lines = []
    for line in road:
        lines.append(line)
        if line.endswith("dump 01-title.json"):
            # The demonstration starts five seconds after the title shows and walks the village;
            # Escape ends it where the title has the keys.
            lines += ["+400 dump 01-demonstration.json", "+1 key down Escape", "+4 key up Escape",
                      "+150 dump 01-after-demonstration.json"]
        if line.endswith("dump 12-world.json"):
            break
    else:
        raise Failure("the road's replay no longer reaches the world map")
    for step in range(WALK_STEPS):
        key = "Right" if step % 2 == 0 else "Left"
        lines += ["+21 key down " + key, "+6 key up " + key, "+0 dump walk-%02d.json" % step]
    for press in range(FIGHT_PRESSES):
        lines += ["+60 key down Return", "+4 key up Return"]
    lines += ["+120 dump fought.json", "+1 quit"]
    return "\n".join(lines) + "\n"


def start_game(game, resources, work, name, window, seed, replay):
    out = os.path.join(work, name)
    for folder in ("lib", "cloud", "docs"):
        os.makedirs(os.path.join(out, folder))
    env = dict(os.environ)
    env.update({
        "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "KVX_RESOURCE_DIR": resources,
        "KVX_WINDOW_SIZE": window, "KVX_RAND_SEED": seed, "KVX_REPLAY": replay,
        "HOME": out, "KVX_LIBRARY_DIR": os.path.join(out, "lib"),
        "KVX_CLOUD_DIR": os.path.join(out, "cloud"), "KVX_DOCUMENTS_DIR": os.path.join(out, "docs"),
    })
    output = open(os.path.join(out, "output.txt"), "w")
    return out, subprocess.Popen([game], cwd=out, env=env, stdout=output, stderr=subprocess.STDOUT)


def finish_game(name, out, process):
    try:
        status = process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise Failure("%s ran past %d s" % (name, TIMEOUT))
    if status != 0:
        with open(os.path.join(out, "output.txt"), errors="replace") as f:
            raise Failure("%s: exit status %d: %s" % (name, status, f.read()[-2000:]))


def dumps(folder):
    """Every dump of a run by name: the running game, whether a battle shows, the generators."""
    found = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(folder, name)) as f:
            # The engine's JSON writer ends the text with a zero byte.
            state = json.loads(f.read().rstrip("\0"))
        found[name] = {"game": state.get("game"), "chances": state.get("chances"),
                       "battle": "BattleViewController" in state.get("controllers", []),
                       "demonstration": "GameViewController" in state.get("controllers", [])}
    return found


def first_battle(run):
    return next((name for name in sorted(run) if name.startswith("walk-") and run[name]["battle"]), None)


def check_first_run(run):
    """What the comparison stands on: the demonstration played, and the walk met a battle that was won."""
    if not run["01-demonstration.json"]["demonstration"]:
        raise Failure("the title's demonstration never started")
    if not first_battle(run):
        raise Failure("no battle in %d steps" % WALK_STEPS)
    fought = run["fought.json"]
    if fought["battle"] or not fought["game"]:
        raise Failure("the battle has not ended with the party on the map")
    slimes = fought["game"]["gameVariables"]["bestiary"].get("EnemySlime", {})
    if slimes.get("encounterCount", 0) < 1 or slimes.get("defeatCount") != slimes.get("encounterCount"):
        raise Failure("the slimes met were not all defeated: %s" % slimes)


def check_same_game(first, run, name):
    if not run["01-demonstration.json"]["demonstration"]:
        raise Failure("the title's demonstration never started at %s" % name)
    if sorted(run) != sorted(first):
        raise Failure("%s wrote other dumps: %s" % (name, sorted(set(run) ^ set(first))))
    if first_battle(run) != first_battle(first):
        raise Failure("%s meets the first battle at %s, the first window at %s" %
                      (name, first_battle(run), first_battle(first)))
    for dump in sorted(first):
        # On the title the generators are the demonstration's while it plays, which the keys end
        # sooner or later by the window's layout: the game's chances count from the game's start.
        keys = ("battle", "chances", "game") if first[dump]["game"] else ("battle", "game")
        for key in keys:
            if run[dump][key] != first[dump][key]:
                raise Failure("%s: %s differs in %s: %s against %s" %
                              (name, key, dump, json.dumps(run[dump][key])[:300], json.dumps(first[dump][key])[:300]))


def main():
    game, resources, fixtures, work = (os.path.abspath(arg) for arg in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    try:
        replay = os.path.join(work, "road-with-idle-title.replay")
        with open(replay, "w") as f:
            f.write(replay_text(fixtures))
        plays = [("seed %s at %s" % (SEED, window), window, SEED) for window in WINDOWS]
        plays.append(("seed %s at %s" % (OTHER_SEED, WINDOWS[0]), WINDOWS[0], OTHER_SEED))
        started = [(name,) + start_game(game, resources, work, name.replace(" ", "-"), window, seed, replay)
                   for name, window, seed in plays]
        for name, out, process in started:
            finish_game(name, out, process)
        runs = [(name, dumps(out)) for name, out, _ in started]
        first_name, first = runs[0]
        check_first_run(first)
        for name, run in runs[1:-1]:
            check_same_game(first, run, name)
        other_name, other = runs[-1]
        for dump in ("01-title.json", "12-world.json"):
            if other[dump]["chances"] == first[dump]["chances"]:
                raise Failure("%s draws the chances of %s in %s" % (other_name, first_name, dump))
    except Failure as failure:
        failures.append(str(failure))
    for failure in failures:
        print("FAILED", failure)
    if not failures:
        print("one seed gives one game at every window, and another seed other chances")
    print("dumps kept in", work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
