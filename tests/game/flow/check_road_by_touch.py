#!/usr/bin/env python3
"""The road played by touch alone in a phone's tall window, from the title screen to the first
won battle and the status menu.

  check_road_by_touch.py GAME RESOURCES WORK_FOLDER [LAST_STAGE]

The replay is written here, stage by stage, as a player's fingers on the window's pixels at
passes of the stepped clock: taps on the menus and the text boxes, the on-screen pad (turned on
in the options) held on the lower screen, a drag that scrolls the options, and in the battle
taps on "Attack" and on the slime itself. No key and no pad button is pressed. With a fixed
seed the same fingers give the same game. The replay, the screenshots and the dumps it asks
for are kept in WORK_FOLDER; each stage is then checked from what the player sees or the game's
state. With LAST_STAGE the replay ends after that stage (for writing new stages). Exits 1
naming the first stage and check that fails, else 0.
"""
import os
import plistlib
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_demo_by_keyboard import Replay, play_and_check, showing, state_of  # noqa: E402
from check_road import LegFailure, Run, blue, expect, expect_true, game_of, green, share, shows  # noqa: E402

# The seed the stages were played with: how many steps the slimes take to come and how the
# fight goes are its chances, so another seed needs new stages.
SEED = "4049"
# A phone held upright: two framed screens, the world on the upper, the menus and the pad on the
# lower, each 240 x 194 points at two pixels a point.
WINDOW = (480, 800)
TIMEOUT = 900  # only catches a hang: the clock is stepped, and a sanitizer build on busy cores is slow

# Where the player's finger goes, in the window's pixels. The panel's strip and pad keep to the
# middle of the lower screen (17 points below its top in 194).
START = (240, 605)            # the title screen's button
NEW_GAME = (240, 535)         # the save menu's first row
CHAPTER_ONE = (240, 530)
OPENING = (240, 200)          # anywhere on the opening's text
PANEL = (240, 720)            # the lower screen's panel under the map
STATUS = (435, 477)           # the panel's status button: the status menu
OPTIONS = (375, 459)          # the status menu's "Opts"
TOUCH_PAD = (423, 672)        # the options' "Touch pad" switch, once scrolled into view
CLOSE = (55, 747)
TEXT_BOX = (240, 320)         # the village's text box on the upper screen
PAD_DOWN = (96, 694)          # the on-screen pad's arms
PAD_RIGHT = (142, 646)
PAD_LEFT = (50, 646)
ATTACK = (80, 693)
SLIME = (240, 90)             # the slime's figure on the field, above its arrow
STRIP = (400, 735)            # the battle's text strip, right of "Run": passes a line
STATUS_BUTTON = (410, 462, 462, 492)  # the status button's gold face, once the status bar shows


class TouchReplay(Replay):
    """Fingers at passes of the stepped clock: a finger's line in the form app/ReplayScript.h
    reads, with the keyboard replay's waits, looks and end."""

    def finger(self, action, spot):
        self.lines.append("%d touch %s %d %d" % ((self.now, action) + spot))

    def tap(self, spot, after=30, hold=4):
        self.finger("down", spot)
        self.now += hold
        self.finger("up", spot)
        self.now += after

    def taps(self, spot, count, after=30):
        for _ in range(count):
            self.tap(spot, after)

    def drag(self, start, end, moves=4, after=30):
        """A finger put down, moved in even steps two passes apart, and lifted at the end."""
        self.finger("down", start)
        for step in range(1, moves + 1):
            self.now += 2
            self.finger("move", tuple(a + (b - a) * step // moves for a, b in zip(start, end)))
        self.now += 2
        self.finger("up", end)
        self.now += after


def not_showing(run, name, stage, controllers):
    state = state_of(run, name, stage)
    shown = [c for c in controllers if shows(state, c)]
    expect_true(stage, "none of %s shows in %s" % (", ".join(controllers), name), not shown, state.get("controllers"))
    return state


def gold(r, g, b):
    return r > 180 and g > 140 and b < 110


def upper(rows):
    """The upper screen's pixels (the window's upper half)."""
    return rows[:WINDOW[1] // 2]


# The stages: each plays its part of the replay, then checks it from the dumps and shots.

def play_title(replay):
    # The splash has gone by pass 180; the title screen takes taps a second after it shows.
    replay.wait(239)
    replay.look("01-title")
    replay.tap(START, after=60)
    replay.look("02-save-menu")
    replay.tap(NEW_GAME, after=80)
    replay.tap(CHAPTER_ONE, after=110)
    # The first tap falls on the opening before its first line shows; one passes each line.
    replay.tap(OPENING, after=45)
    replay.look("03-opening")
    replay.taps(OPENING, 3, after=45)
    replay.wait(80)
    replay.look("04-intro")


def check_title(run):
    stage = "title"
    showing(run, "01-title", stage, "MainMenuViewController")
    width, height, rows = run.shot("01-title.png", stage)
    expect(stage, "the frame size", (width, height), WINDOW)
    showing(run, "02-save-menu", stage, "ContinueGameViewController")
    showing(run, "03-opening", stage, "MonologueViewController")
    state = not_showing(run, "04-intro", stage, ["MonologueViewController"])
    game = game_of(state, stage)
    expect(stage, "the map", game.get("map"), "DerwentVillage.ktilemap")
    expect(stage, "the gold", game["party"].get("gold"), 100)


def play_touch_pad(replay):
    # The panel under the map opens on its buttons; the status button opens the status menu.
    replay.tap(PANEL, after=1)
    replay.tap(STATUS, after=60)
    replay.look("05-menu")
    # Its options, scrolled up by a finger to the "Touch pad" switch, which turns the pad on.
    replay.tap(OPTIONS, after=60)
    replay.drag((200, 670), (200, 520))
    replay.tap(TOUCH_PAD, after=30)
    replay.look("06-touch-pad")
    # "Close" leaves the options, and again the menu.
    replay.tap(CLOSE, after=30)
    replay.tap(CLOSE, after=60)
    replay.look("07-closed")


def check_touch_pad(run):
    stage = "touch pad"
    showing(run, "05-menu", stage, "StatusOverlayViewController")
    showing(run, "06-touch-pad", stage, "OptionsViewController")
    not_showing(run, "07-closed", stage, ["StatusOverlayViewController", "OptionsViewController"])
    # The switch is kept in the settings, which the game writes as it changes.
    try:
        with open(os.path.join(run.folder, "cloud", "Settings.plist"), "rb") as f:
            saved = plistlib.loads(plistlib.load(f)["data"])
    except (OSError, KeyError, plistlib.InvalidFileException) as error:
        raise LegFailure(stage, "no settings saved: %s" % error)
    expect(stage, "the touch pad's setting", saved.get("virtualControllerEnabled"), True)


def play_village(replay):
    # The villager's stroll ends in a word of the cavern, three pages passed with taps.
    replay.wait(300)
    replay.look("08-villager")
    replay.taps(TEXT_BOX, 3, after=30)
    replay.wait(10)
    replay.look("09-passed")
    # The pad's down arm held: south along the road and out of the village.
    replay.finger("down", PAD_DOWN)
    replay.wait(150)
    replay.finger("up", PAD_DOWN)
    replay.wait(60)
    replay.look("10-world")


def check_village(run):
    stage = "village"
    showing(run, "08-villager", stage, "TextboxOverlayViewController")
    not_showing(run, "09-passed", stage, ["TextboxOverlayViewController"])
    stage = "world map"
    game = game_of(state_of(run, "10-world", stage), stage)
    expect(stage, "the map", game.get("map"), "WorldMap.ktilemap")
    width, height, rows = run.shot("10-world.png", stage)
    expect_true(stage, "the world map's greens on the upper screen", share(upper(rows), (0, 0, 480, 400), green) > 0.3)


def play_battle(replay):
    # Right and left on the pad beside Derwent until the slimes come.
    for _ in range(5):
        replay.tap(PAD_RIGHT, after=21, hold=6)
        replay.tap(PAD_LEFT, after=20, hold=6)
    replay.wait(60)
    replay.look("11-battle")
    # The slime's introduction passes by itself: Harlo's commands.
    replay.wait(400)
    replay.look("12-commands")
    # Harlo and Mira each attack the slime, a tap on "Attack" and one on the slime's figure on
    # the upper screen; the round plays out, its lines passed with taps on the text strip. With
    # the seed the slime falls in the third round, and eight taps pass that round's lines and
    # the victory's (one more would land on the world map's pad and open its panel).
    replay.tap(ATTACK, after=40)
    replay.look("13-target")
    replay.tap(SLIME, after=40)
    replay.look("14-harlo-chose")
    replay.tap(ATTACK, after=40)
    replay.tap(SLIME, after=40)
    replay.taps(STRIP, 6, after=40)
    replay.look("15-second-round")
    for taps in (6, 8):
        for _ in range(2):
            replay.tap(ATTACK, after=40)
            replay.tap(SLIME, after=40)
        replay.taps(STRIP, taps, after=40)
    # The world map back: the lower screen's status bar is still away, and with no step and no
    # finger it slides back by itself after two seconds.
    replay.wait(30)
    replay.look("16-won")
    replay.wait(90)
    replay.look("17-status-back")


def check_battle(run):
    stage = "battle"
    showing(run, "11-battle", stage, "BattleViewController")
    width, height, rows = run.shot("11-battle.png", stage)
    expect_true(stage, "the road's sky on the upper screen", share(rows, (0, 0, 480, 40), blue) > 0.5)
    showing(run, "12-commands", stage, "BattleViewController")
    showing(run, "13-target", stage, "CombatantSelectorViewController")
    state = not_showing(run, "14-harlo-chose", stage, ["CombatantSelectorViewController"])
    expect(stage, "the battle goes on with Mira's command", state.get("firstResponder"), "KUButton")
    state = showing(run, "15-second-round", stage, "BattleViewController")
    before = game_of(state, stage)["party"]["allCombatants"]
    stage = "battle won"
    state = not_showing(run, "16-won", stage, ["BattleViewController"])
    game = game_of(state, stage)
    expect(stage, "the map", game.get("map"), "WorldMap.ktilemap")
    for name, member in game["party"]["allCombatants"].items():
        gained = member.get("experience", 0) - before.get(name, {}).get("experience", 0)
        expect_true(stage, "%s's experience won" % name, gained > 0, gained)
    width, height, rows = run.shot("16-won.png", stage)
    expect_true(stage, "the world map's greens again", share(upper(rows), (0, 0, 480, 400), green) > 0.3)
    expect_true(stage, "no status bar at once", share(rows, STATUS_BUTTON, gold) < 0.1)
    width, height, rows = run.shot("17-status-back.png", stage)
    expect_true(stage, "the status bar back by itself", share(rows, STATUS_BUTTON, gold) > 0.5)


def play_menu(replay):
    # A tap on the lower screen shows the status bar (here already back), its button the status menu.
    replay.tap(PANEL, after=1)
    replay.tap(STATUS, after=60)
    replay.look("18-menu")


def check_menu(run):
    stage = "status menu"
    game = game_of(showing(run, "18-menu", stage, "StatusOverlayViewController"), stage)
    expect(stage, "the map under the menu", game.get("map"), "WorldMap.ktilemap")


STAGES = [
    ("title", play_title, check_title),
    ("touch pad", play_touch_pad, check_touch_pad),
    ("village", play_village, check_village),
    ("battle", play_battle, check_battle),
    ("menu", play_menu, check_menu),
]


def run_game(game, resources, work, replay_text):
    replay_path = os.path.join(work, "touch.replay")
    with open(replay_path, "w") as f:
        f.write(replay_text)
    for folder in ("lib", "cloud", "docs"):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    env = dict(os.environ)
    env.update({
        "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "KVX_RESOURCE_DIR": resources,
        "KVX_WINDOW_SIZE": "%dx%d" % WINDOW, "KVX_RAND_SEED": SEED, "KVX_STEP_CLOCK": "1",
        "KVX_REPLAY": replay_path, "HOME": work, "KVX_LIBRARY_DIR": os.path.join(work, "lib"),
        "KVX_CLOUD_DIR": os.path.join(work, "cloud"), "KVX_DOCUMENTS_DIR": os.path.join(work, "docs"),
    })
    done = subprocess.run([game], cwd=work, env=env, timeout=TIMEOUT, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    with open(os.path.join(work, "output.txt"), "w") as f:
        f.write(done.stdout)
    if done.returncode != 0:
        raise LegFailure("the game", "exit status %d: %s" % (done.returncode, done.stdout[-2000:]))
    return Run(work)


def main():
    return play_and_check(STAGES, TouchReplay(), run_game, "the road plays by touch alone")


if __name__ == "__main__":
    sys.exit(main())
