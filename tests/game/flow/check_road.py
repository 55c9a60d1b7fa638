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

    def dump(self, name, leg):
        path = os.path.join(self.folder, name)
        try:
            with open(path) as f:
                # The engine's JSON writer ends the text with a zero byte.
                return json.loads(f.read().rstrip("\0"))
        except (OSError, ValueError) as error:
            raise LegFailure(leg, "no dump %s: %s" % (name, error))

    def shot(self, name, leg):
        try:
            return read_png(os.path.join(self.folder, name))
        except (OSError, AssertionError) as error:
            raise LegFailure(leg, "no shot %s: %s" % (name, error))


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


def items(game):
    return {entry["item"]: entry["count"] for entry in game["party"].get("inventory", {}).get("items", [])}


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


def equal_share(first, second, box):
    """The share of pixels in box (x0, y0, x1, y1) two frames have alike (each channel within 8)."""
    x0, y0, x1, y1 = box
    total = alike = 0
    for line_a, line_b in zip(first[2][y0:y1], second[2][y0:y1]):
        for a, b in zip(line_a[x0:x1], line_b[x0:x1]):
            total += 1
            alike += 1 if all(abs(p - q) <= 8 for p, q in zip(a[:3], b[:3])) else 0
    return alike / total if total else 0.0


# The legs. Each names itself in its failures; the first failing check ends the road.

def warm(r, g, b):
    return r >= b + 16


def green(r, g, b):
    return g > r + 20 and g > b + 20


def blue(r, g, b):
    return b > r + 40 and b > g + 10


def sand(r, g, b):
    return r > 180 and g > 160 and 100 < b < 170 and r > b + 40


def dark(r, g, b):
    return max(r, g, b) < 110


def is_gold(pixel):
    return all(abs(p - q) <= 3 for p, q in zip(pixel[:3], (249, 175, 20)))


def check_saved_game(leg, saved, left):
    """A save read back against the game it was made from: map, place, gold, experience, play time."""
    expect_true(leg, "an automatic save read back", isinstance(saved, dict))
    for key in ("map", "location"):
        expect(leg, "the save's " + key, saved.get(key), left.get(key))
    expect(leg, "the save's gold", saved["party"].get("gold"), left["party"].get("gold"))
    for name, member in left["party"]["allCombatants"].items():
        kept = saved["party"]["allCombatants"].get(name, {})
        expect(leg, "%s's experience" % name, kept.get("experience"), member.get("experience"))
    played = saved.get("gameVariables", {}).get("playTime", 0)
    expect_true(leg, "the save's play time not lower", played >= left["gameVariables"].get("playTime", 0), played)


def check_title(run, leg, slot_saved, name="01-title"):
    state = run.dump(name + ".json", leg)
    expect_true(leg, "the title screen shows", shows(state, "MainMenuViewController"), state.get("controllers"))
    width, height, rows = run.shot(name + ".png", leg)
    expect(leg, "the frame size", (width, height), WINDOW)
    # The button holds the focus: its gold frame at logical (72, 112), each point 2 x 2 pixels.
    expect_true(leg, "the button's gold frame", is_gold(rows[224][144]), rows[224][144])
    # "NEW GAME" leaves white letters on the blue plate; the continue image is another picture.
    letter = rows[232][194][:3]
    is_new_game = all(abs(p - 255) <= 3 for p in letter)
    expect(leg, "the new-game image (a slot save shows the continue image)", is_new_game, not slot_saved)
    no_script_error(leg, state)


def check_first_process(run):
    check_title(run, "title", False)
    leg = "new game"
    run.shot("02-save-menu.png", leg)
    leg = "intro"
    state = run.dump("04-monologue.json", leg)
    expect_true(leg, "the opening text shows", shows(state, "MonologueViewController"), state.get("controllers"))
    state = run.dump("05-intro.json", leg)
    game = game_of(state, leg)
    expect(leg, "the map", game.get("map"), "DerwentVillage.ktilemap")
    expect(leg, "the location at \"Intro\"", (game["location"]["x"], game["location"]["y"]), (14, 15))
    expect_true(leg, "the opening text is gone", not shows(state, "MonologueViewController") and
                "introText" not in game, state.get("controllers"))
    saved = state["saves"].get("save-1.plist", {})
    expect(leg, "the automatic save's map", saved.get("save", {}).get("map"), "DerwentVillage.ktilemap")
    expect(leg, "the automatic save's slot icon", saved.get("metadata", {}).get("iconName"), "HarloSaveSlot.png")
    expect(leg, "the party's gold", game["party"].get("gold"), 100)
    expect(leg, "Harlo's weapon", game["party"]["allCombatants"]["Harlo"].get("weapon"), "stick")
    expect_true(leg, "the quest's first step", any(q.get("title") == "The Lantern Cavern" and q.get("steps")
                                                   for q in game.get("quests", [])), game.get("quests"))
    no_script_error(leg, state)

    leg = "greeting"
    state = run.dump("06-greeting.json", leg)
    expect_true(leg, "the text box shows", shows(state, "TextboxOverlayViewController"), state.get("controllers"))
    expect(leg, "the location, one step north", game_of(state, leg)["location"]["y"], 14)
    width, height, rows = run.shot("06-greeting.png", leg)
    expect_true(leg, "the village's warm palette above the box", share(rows, (0, 0, 480, 200), warm) > 0.6)
    expect_true(leg, "the text box's dark plate", share(rows, (40, 240, 440, 300), dark) > 0.6)
    state = run.dump("07-greeted.json", leg)
    game = game_of(state, leg)
    expect_true(leg, "the text box is gone", not shows(state, "TextboxOverlayViewController"))
    expect(leg, "the greeting's variable", game["gameVariables"].get("village.elderGreeted"), True)
    no_script_error(leg, state)

    leg = "shop"
    state = run.dump("08-stroll.json", leg)
    expect_true(leg, "the villager's word after the stroll", shows(state, "TextboxOverlayViewController"))
    state = run.dump("09-shop.json", leg)
    game = game_of(state, leg)
    expect_true(leg, "the shop shows", shows(state, "ShopOverlayViewController"), state.get("controllers"))
    expect(leg, "the location before the stall's counter", (game["location"]["x"], game["location"]["y"]), (21, 10))
    expect(leg, "the gold after the Bronze Sword (60G)", game["party"].get("gold"), 40)
    expect(leg, "the items after buying", items(game), {"potion": 2, "sword": 1})
    width, height, rows = run.shot("09-shop.png", leg)
    expect_true(leg, "the shop's dark panels", share(rows, (0, 40, 480, 320), dark) > 0.7)
    state = run.dump("10-equipped.json", leg)
    game = game_of(state, leg)
    expect(leg, "Harlo's weapon", game["party"]["allCombatants"]["Harlo"].get("weapon"), "sword")
    expect(leg, "the items after equipping", items(game), {"potion": 2, "stick": 1})
    state = run.dump("11-left-shop.json", leg)
    expect_true(leg, "the shop has closed", not shows(state, "ShopOverlayViewController") and
                not shows(state, "TextboxOverlayViewController"), state.get("controllers"))
    no_script_error(leg, state)

    leg = "priest"
    state = run.dump("12-priest.json", leg)
    slot = state["saves"].get("save1.plist", {})
    expect(leg, "slot 1's map", slot.get("save", {}).get("map"), "DerwentVillage.ktilemap")
    expect(leg, "slot 1's respawn point", slot.get("save", {}).get("respawnLocation", {}).get("y"), 18)
    expect(leg, "slot 1's icon", slot.get("metadata", {}).get("iconName"), "HarloSaveSlot.png")
    expect(leg, "the recording noted", game_of(state, leg)["gameVariables"].get("village.recordedAtPriest"), True)
    expect(leg, "the blessing holds the keys", state.get("firstResponder"), "TextboxOverlayViewController")
    state = run.dump("12-blessed.json", leg)
    expect_true(leg, "the blessing and the priest have gone", not shows(state, "TextboxOverlayViewController") and
                not shows(state, "PriestOverlayViewController"), state.get("controllers"))
    no_script_error(leg, state)

    leg = "world map"
    state = run.dump("12-world.json", leg)
    game = game_of(state, leg)
    expect(leg, "the map", game.get("map"), "WorldMap.ktilemap")
    expect(leg, "the location at \"DerwentVillage\"", (game["location"]["x"], game["location"]["y"]), (11, 14))
    saved = state["saves"].get("save-1.plist", {})
    expect(leg, "the automatic save's map", saved.get("save", {}).get("map"), "WorldMap.ktilemap")
    expect(leg, "the automatic save's gold", saved.get("save", {}).get("party", {}).get("gold"), 40)
    expect(leg, "the automatic save's slot icon", saved.get("metadata", {}).get("iconName"), "HarloSaveSlot.png")
    width, height, rows = run.shot("12-world.png", leg)
    expect_true(leg, "the world map's greens", share(rows, (0, 0, 480, 320), green) > 0.3)
    # The camera is on the party by the village; the road to the cave runs east beside it.
    expect_true(leg, "the world map's road", share(rows, (0, 0, 480, 320), sand) > 0.04)
    no_script_error(leg, state)

    leg = "battle"
    state = run.dump("13-battle.json", leg)
    expect_true(leg, "a random battle", shows(state, "BattleViewController"), state.get("controllers"))
    width, height, rows = run.shot("13-battle.png", leg)
    # The road's background: sky over the horizon, the meadow left of the enemy below it.
    expect_true(leg, "the road's sky", share(rows, (0, 0, 480, 30), blue) > 0.8)
    expect_true(leg, "the road's meadow", share(rows, (0, 84, 200, 124), green) > 0.9)
    expect_true(leg, "the party's text strip", share(rows, (20, 130, 250, 220), dark) > 0.6)
    no_script_error(leg, state)
    before = game_of(state, leg)["party"]["allCombatants"]

    leg = "battle won"
    state = run.dump("14-won.json", leg)
    expect_true(leg, "the battle has ended", not shows(state, "BattleViewController"), state.get("controllers"))
    game = game_of(state, leg)
    expect(leg, "the map", game.get("map"), "WorldMap.ktilemap")
    for name, member in game["party"]["allCombatants"].items():
        gained = member.get("experience", 0) - before.get(name, {}).get("experience", 0)
        expect_true(leg, "%s's experience won" % name, gained > 0, gained)
    width, height, rows = run.shot("14-won.png", leg)
    expect_true(leg, "the world map's greens again", share(rows, (0, 0, 480, 320), green) > 0.3)
    no_script_error(leg, state)

    leg = "menu"
    state = run.dump("15-menu.json", leg)
    expect_true(leg, "the status menu shows", shows(state, "StatusOverlayViewController"), state.get("controllers"))
    expect(leg, "the map under the menu", game_of(state, leg).get("map"), "WorldMap.ktilemap")
    # The gold focus frame: on "Items" (left end of the top row) as the menu opens, then on "Quit"
    # (right end) after six steps right.
    width, height, rows = run.shot("15-menu.png", leg)
    expect_true(leg, "the focus on \"Items\"", is_gold(rows[13][2]) and not is_gold(rows[13][410]),
                (rows[13][2], rows[13][410]))
    width, height, rows = run.shot("16-quit-button.png", leg)
    expect_true(leg, "the focus on \"Quit\"", is_gold(rows[13][410]) and not is_gold(rows[13][2]),
                (rows[13][2], rows[13][410]))
    no_script_error(leg, state)
    menu = state

    leg = "quick save"
    state = run.dump("17-quit-list.json", leg)
    expect_true(leg, "the \"Save and Quit\" list shows", shows(state, "ListOverlayViewController"),
                state.get("controllers"))
    state = run.dump("18-title.json", leg)
    expect_true(leg, "back on the title screen, the game gone", shows(state, "MainMenuViewController") and
                not shows(state, "GameViewController") and "game" not in state, state.get("controllers"))
    check_saved_game(leg, state["saves"].get("save-1.plist", {}).get("save"), game_of(menu, leg))
    expect(leg, "slot 1 untouched", state["saves"].get("save1.plist"), menu["saves"].get("save1.plist"))
    check_title(run, "title after quitting", True, "18-title")
    return menu


def check_second_process(run, first, autosave):
    slot_saved = any(name != "save-1.plist" for name in first["saves"])
    check_title(run, "title (pad)", slot_saved)
    leg = "continue (pad)"
    state = run.dump("02-save-menu.json", leg)
    expect_true(leg, "the save menu shows", shows(state, "ContinueGameViewController"), state.get("controllers"))
    state = run.dump("03-continued.json", leg)
    game = game_of(state, leg)
    for key in ("map", "location", "quests"):
        expect(leg, "the continued game's " + key, game.get(key), autosave.get(key))
    for key in ("gold", "activeCombatants"):
        expect(leg, "the party's " + key, game["party"].get(key), autosave["party"].get(key))
    expect(leg, "the party's items", items(game), items(autosave))
    expect(leg, "Harlo's weapon (bought in the first process)", game["party"]["allCombatants"]["Harlo"].get("weapon"),
           "sword")
    for name, member in autosave["party"]["allCombatants"].items():
        continued = game["party"]["allCombatants"].get(name, {})
        for key in ("level", "experience", "weapon", "armor", "hitPoints"):
            expect(leg, "%s's %s" % (name, key), continued.get(key), member.get(key))
    played = game["gameVariables"].get("playTime", 0)
    expect_true(leg, "the play time not lower", played >= autosave["gameVariables"].get("playTime", 0), played)
    expect_true(leg, "no opening text", not shows(state, "MonologueViewController") and "introText" not in game)
    no_script_error(leg, state)
    picture = run.shot("03-continued.png", leg)
    before = Run(first["_folder"]).shot("14-won.png", leg)
    # The sea's tiles are animated, so the whole picture agrees only in part; the land below the
    # mini map (the grass, the mountains, the party) must agree nearly everywhere.
    alike = equal_share(picture, before, (0, 0) + WINDOW)
    land = equal_share(picture, before, (100, 100) + WINDOW)
    expect_true(leg, "the map's picture as the first process left it", alike > 0.5 and land > 0.95,
                "%.3f alike, %.3f of the land" % (alike, land))


def check_road(game, resources, fixtures, work):
    # The time limits only catch a hang: the clock is stepped, so the run is the same frame for
    # frame however slow the machine, and a sanitizer build on two busy cores takes minutes.
    first_run = Run(os.path.join(work, "process1"))
    status, output = run_game(game, resources, fixtures, work, "road1-keyboard.replay", first_run.folder, 600)
    if status != 0:
        raise LegFailure("process 1", "exit status %d: %s" % (status, output[-2000:]))
    first = check_first_process(first_run)
    first["_folder"] = first_run.folder
    second_run = Run(os.path.join(work, "process2"))
    status, output = run_game(game, resources, fixtures, work, "road2-pad.replay", second_run.folder, 300)
    if status != 0:
        raise LegFailure("process 2", "exit status %d: %s" % (status, output[-2000:]))
    autosave = check_quit_save(second_run, first)
    check_second_process(second_run, first, autosave)


def check_quit_save(run, first):
    """The quick save the first process made from the status menu, read back by the second
    before it continues: the game as the first left it, the battle's experience included."""
    leg = "quick save read back"
    autosave = run.dump("01-title.json", leg)["saves"].get("save-1.plist", {}).get("save")
    check_saved_game(leg, autosave, game_of(first, leg))
    return autosave


def main():
    game, resources, fixtures, work = (os.path.abspath(arg) for arg in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    for folder in ("lib", "cloud", "docs"):
        os.makedirs(os.path.join(work, folder))
    failures = []
    try:
        check_road(game, resources, fixtures, work)
    except subprocess.TimeoutExpired as timeout:
        failures.append("the game ran past %d s: %s" % (timeout.timeout, " ".join(timeout.cmd)))
    except LegFailure as failure:
        failures.append(str(failure))
    for failure in failures:
        print("FAILED", failure)
    if not failures:
        print("the road holds")
    print("screenshots and dumps kept in", work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
