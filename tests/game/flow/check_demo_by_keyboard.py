#!/usr/bin/env python3
"""The whole demo played on the keyboard alone, from the title screen through the cavern's boss
fight and the credits.

  check_demo_by_keyboard.py GAME RESOURCES WORK_FOLDER [LAST_STAGE]

The replay is written here, stage by stage, as a player's key presses at fixed passes of the
stepped clock (with a fixed seed the same presses give the same game), into WORK_FOLDER with
the screenshots and dumps it asks for. Each stage is then checked from what the player sees or
the game's state. With LAST_STAGE the replay ends after that stage (for writing new stages).
Exits 1 naming the first stage and check that fails, else 0.
"""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_menu_frame import read_png  # noqa: E402

# The seed the stages were played with: how many steps the road's and the cavern's monsters take
# to come, which runs fail and how the fights go are its chances, so another seed needs new stages.
SEED = "1"
WINDOW = (480, 320)
STATUS_DEFEND = 128  # game/rules/RuleTables.h
TIMEOUT = 900  # only catches a hang: the clock is stepped, and a sanitizer build on two busy cores is slow


class Failure(Exception):
    pass


class Replay:
    """Key presses at passes of the stepped clock, written in the form app/ReplayScript.h reads."""

    def __init__(self):
        self.lines = []
        self.now = 1

    def wait(self, passes):
        self.now += passes

    def press(self, key, after=30, hold=4):
        self.lines.append("%d key down %s" % (self.now, key))
        self.lines.append("%d key up %s" % (self.now + hold, key))
        self.now += hold + after

    def presses(self, key, count, after=30):
        for _ in range(count):
            self.press(key, after)

    def walk(self, steps):
        """One tile a press: "U", "D", "L", "R", each optionally with a count ("R12")."""
        names = {"U": "Up", "D": "Down", "L": "Left", "R": "Right"}
        for step in steps.split():
            for _ in range(int(step[1:] or 1)):
                self.press(names[step[0]], after=20, hold=6)

    def choose(self, move, count, name):
        """count presses of move, then Return, and a look at what it opened."""
        self.presses(move, count, after=20)
        self.press("Return", after=60)
        self.look(name)

    def open_facing(self, move, name):
        """Turns towards what stands that way, opens or reads it with the confirm key, looks at what
        it said and passes the text."""
        self.press(move, after=30, hold=6)
        self.press("Return", after=90)
        self.look(name)
        self.presses("Return", 2, after=40)

    def look(self, name):
        self.lines.append("%d shot %s.png" % (self.now, name))
        self.lines.append("%d dump %s.json" % (self.now, name))

    def text(self):
        return "\n".join(self.lines + ["%d quit" % (self.now + 1)]) + "\n"


from check_road import (LegFailure, Run, check_title, expect, expect_true, game_of, green, items,  # noqa: E402
                        no_script_error, share, shows)


def state_of(run, name, stage):
    state = run.dump(name + ".json", stage)
    no_script_error(stage, state)
    return state


def showing(run, name, stage, controller):
    state = state_of(run, name, stage)
    expect_true(stage, controller + " shows in " + name, shows(state, controller), state.get("controllers"))
    return state


# The stages: each plays its part of the replay, then checks it from the dumps and shots.

def play_title(replay):
    # The splash has gone by pass 180; the title screen takes confirms a second after it shows.
    replay.wait(239)
    replay.look("01-title")
    replay.press("Return", after=60)          # "New Game" on the save menu
    replay.press("Return", after=80)          # the chapter list opens on chapter 1
    replay.press("Return", after=20)
    replay.press("Return", after=90)          # falls on the opening before its first line
    replay.look("02-monologue")
    replay.presses("Return", 2, after=45)     # the opening's three lines
    replay.press("Return", after=60)
    replay.look("03-intro")


def check_title_stage(run):
    check_title(run, "title", False, "01-title")
    showing(run, "02-monologue", "new game", "MonologueViewController")
    game = game_of(showing(run, "03-intro", "new game", "GameViewController"), "new game")
    expect("new game", "the map", game.get("map"), "DerwentVillage.ktilemap")
    expect("new game", "the gold", game["party"].get("gold"), 100)


def play_shop(replay):
    # One step north: the elder's welcome, two pages each revealed whole and passed.
    replay.press("Up", after=50, hold=10)
    replay.look("04-greeting")
    replay.presses("Return", 4)
    # The villager's stroll ends in a word of the cavern.
    replay.wait(230)
    replay.presses("Return", 3)
    # North to the square, east along the cross street, south to face the stall's counter.
    replay.walk("U3 R U2 R6 D")
    replay.press("Return", after=40)
    # Buy, the second row (the Bronze Sword), buy it, and wear it when the shop asks.
    replay.press("Return", after=40)
    replay.press("Down", after=40)
    replay.press("Return", after=40)
    replay.press("Return", after=30)
    replay.look("05-bought")
    replay.press("Return", after=30)
    replay.press("X", after=40)
    replay.press("Down", after=30)
    replay.press("Return", after=40)
    # The sell list opens on its first item, the potions, below the organize header: one Down
    # reaches the stick.
    replay.look("06-sell")
    replay.presses("Down", 1)
    replay.press("Return", after=40)
    replay.look("07-sell")
    replay.press("Return", after=40)
    replay.look("08-sold")
    # X steps back to Buy and Sell, Escape leaves the shop, and a second the shopkeeper's goodbye.
    replay.press("X", after=40)
    replay.press("Escape", after=40)
    replay.press("Escape", after=40)
    replay.look("09-left-shop")


def play_inn(replay):
    # A step north onto the cross street, and a second turns to the innkeeper in front of his house.
    replay.walk("U2")
    replay.press("Return", after=40)
    replay.look("10-inn")
    replay.press("Return", after=40)
    replay.look("11-slept")
    replay.presses("Return", 2, after=40)


def play_priest(replay):
    # West to the cross street's end, south past the house to the priest's door, and a step east
    # to face him. Record, Return on the first slot (selected as the list opens) and its
    # confirmation write "save1.plist"; his blessing follows in a text box.
    replay.wait(30)
    replay.walk("L19 D9 R")
    replay.presses("Return", 4, after=40)
    replay.press("Return", after=200)
    replay.look("12-priest")
    replay.press("Return", after=40)
    replay.look("13-blessed")


def play_status(replay):
    # The status menu ("menu" is M) opens with the focus on "Items".
    replay.press("M", after=60)
    replay.look("14-menu")
    replay.press("Return", after=60)
    replay.look("15-items")
    replay.press("Escape", after=40)
    # Magic: Harlo's spells, and the party member to cast the first on.
    replay.press("Right", after=20)
    replay.press("Return", after=60)
    replay.look("16-magic")
    replay.press("Return", after=60)
    replay.look("17-cast-on")
    replay.press("Escape", after=40)
    replay.press("Escape", after=40)
    # Equipment.
    replay.choose("Right", 1, "18-equipment")
    replay.press("Escape", after=40)
    # The log's choice of the quest log and the bestiary.
    replay.choose("Right", 2, "19-log")
    replay.press("Return", after=60)
    replay.look("19-quests")
    replay.press("Escape", after=40)
    replay.press("Return", after=60)
    replay.choose("Right", 1, "19-bestiary")
    replay.press("Escape", after=40)
    replay.choose("Right", 1, "20-options")
    # Seven rows down: "Keys", whose "Configure" opens the key configuration; Escape leaves it.
    replay.choose("Down", 7, "20-keys")
    replay.press("Escape", after=40)
    replay.look("20-keys-left")
    replay.press("Escape", after=40)
    # Down from the buttons to the party, Return on Harlo: his status.
    replay.choose("Down", 1, "22-status")
    replay.press("Escape", after=40)
    replay.look("23-menu")
    replay.press("Escape", after=40)


def play_world(replay):
    replay.walk("U R11")
    replay.press("Down", after=60, hold=60)
    replay.look("24-world")
    # Back and forth on the grass beside Derwent until the slimes come.
    replay.walk("R L R L R L R L R L R L R L R L R L R")
    replay.wait(60)
    replay.look("25-battle")


def play_battle(replay):
    # The slimes' introduction passes by itself: Harlo's commands. No key hurries it, since how
    # many steps the slimes take to come (and so how far the introduction is) is the random
    # source's, and a confirm key after it would already choose a command.
    replay.wait(400)
    replay.look("26-commands")
    # Harlo's magic: the spell list, and its second row, "Focus", which needs no target.
    replay.press("Right", after=20)
    replay.press("Return", after=40)
    replay.look("27-spells")
    replay.press("Down", after=20)
    replay.press("Return", after=40)
    replay.look("28-focus")
    # Mira's item: the bag, its potion, and Harlo, whom the target list opens on.
    replay.presses("Right", 2, after=20)
    replay.press("Return", after=40)
    replay.look("29-items")
    replay.press("Return", after=40)
    replay.look("30-potion-on")
    replay.press("Return", after=40)
    # Then the same key hurries every line on and attacks, round after round, until the party
    # has won (how many lines a round has depends on the blows, so no later command is counted).
    replay.presses("Return", 80, after=40)
    replay.wait(120)
    replay.look("33-won")


def play_continue(replay):
    # The status menu's "Quit", six steps right: "Quick save" saves and goes back to the title.
    replay.press("M", after=60)
    replay.presses("Right", 6, after=10)
    replay.press("Return", after=40)
    replay.look("34-quit-list")
    replay.press("Return", after=160)
    replay.look("35-title")
    replay.press("Return", after=60)
    replay.look("36-save-menu")
    replay.press("Return", after=120)
    replay.look("37-continued")


def play_feather(replay):
    # The continued game stands a step east of Derwent's tile on the world map: west, then north
    # onto it. In the village, north off the road out and west along the grass south of the
    # houses to the chest behind them; turned to it, the confirm key opens it.
    replay.walk("L U")
    replay.wait(90)
    replay.walk("U L5")
    replay.open_facing("Down", "38-feather")
    # Back east to the road, and south out of the village.
    replay.walk("R5")
    replay.press("Down", after=90, hold=60)
    replay.look("39-world")


def play_road(replay):
    # South onto the road and east along it: on the eighth step the road's monsters come (with
    # the fixed seed, always there).
    replay.walk("D R7")
    replay.wait(400)
    replay.look("40-road")
    # Harlo defends (the row below Attack); Mira runs (below Magic).
    replay.press("Down", after=20)
    replay.press("Return", after=40)
    replay.look("41-defend")
    replay.press("Down", after=20)
    replay.press("Right", after=20)
    replay.press("Return", after=40)
    replay.look("42-run")
    # Mira is quicker than the slime: her run comes first, and with the seed it fails; Harlo's
    # pose, the slime's blow on Mira, and the second round's commands follow.
    replay.presses("Return", 8, after=40)
    replay.look("43-no-way-out")
    # Then attacks, round after round, until the slime has gone.
    replay.presses("Return", 30, after=40)
    replay.wait(120)
    replay.look("44-won")


def play_cavern(replay):
    # On along the road: on the tenth step a bat and a slime come. Harlo and Mira both run; when
    # the roll fails the attacks that follow (the same key) end the fight.
    replay.walk("R10")
    replay.wait(400)
    replay.look("45-second-battle")
    for _ in range(2):
        replay.press("Down", after=20)
        replay.press("Right", after=20)
        replay.press("Return", after=40)
    replay.presses("Return", 38, after=40)
    replay.wait(120)
    replay.look("46-over")
    # On to the road's end, north beside the mountains and into the cave's mouth.
    replay.walk("R U6 R U")
    replay.wait(200)
    replay.look("47-cavern")
    play_inside_cavern(replay)


def play_inside_cavern(replay):
    # North through the entry hall to the chest by its wall.
    replay.walk("U3 R")
    replay.open_facing("Up", "48-chest")
    # Round the slime in the tunnel, east to the barred door before the shade's chamber: locked.
    replay.walk("R U2 R2 U R2 U")
    replay.open_facing("Up", "49-locked")
    # The feather from the bag: the cavern lets no warp out, and the feather says so.
    replay.press("M", after=60)
    replay.press("Return", after=60)
    replay.press("Down", after=30)
    replay.press("Return", after=90)
    replay.look("50-no-warp")
    replay.press("Return", after=60)
    replay.look("50-no-warp-read")
    replay.press("Escape", after=40)
    replay.press("Escape", after=120)
    # East to the tunnel's end (the wall there takes any step the closing menu swallowed), back to
    # the east hall's west side, up it past the bat's beat, and east to the wall by the chest in
    # its far corner: the jail key.
    replay.walk("R12 L5 U5 R8 U")
    replay.open_facing("Up", "51-key")
    # Back down the east hall, west to the tunnel's other end and back east under the barred door,
    # which the key opens; the cavern opens again before the doorway.
    replay.walk("D L5 D5 L12 R5")
    replay.press("Up", after=30, hold=6)
    replay.look("52-door")
    replay.press("Return", after=200)
    replay.look("53-opened")


def play_boss(replay):
    # Harlo drinks the Hi-Potion from the entry's chest before the shade: the status menu's
    # items, its third row, and Harlo, on whom the member list opens.
    replay.press("M", after=60)
    replay.press("Return", after=60)
    replay.presses("Down", 2, after=30)
    replay.press("Return", after=60)
    replay.look("54-potion-on")
    replay.press("Return", after=60)
    replay.look("54-healed")
    replay.press("Return", after=40)
    replay.press("Escape", after=40)
    replay.press("Escape", after=40)
    replay.press("Escape", after=120)
    # Through the doorway to the shade beside the lantern: its cry, then the fight, attacks and
    # the same key hurrying every line until the shade has gone and the credits roll.
    replay.walk("U3")
    replay.press("Right", after=60, hold=6)
    replay.look("55-shade")
    replay.press("Return", after=400)
    replay.look("56-boss")
    replay.presses("Return", 90, after=40)
    replay.wait(60)
    replay.look("57-credits")
    # The credits run their course; then the cavern again.
    replay.wait(3000)
    replay.look("58-after-credits")


def play_warp(replay):
    # Back out of the cave by the way in: down from the shade's chamber, west to the tunnel's end
    # and a step back, south to the entry hall's floor, west to its wall and a step back onto the
    # ladder's column, down the ladder to the cave's mouth on the world map.
    replay.walk("D3 L12 R D12 L12 R")
    replay.press("Down", after=200, hold=60)
    replay.look("59-cave-mouth")
    # The feather from the bag: the status menu's items, its row below the antidote. Using it
    # opens the list of towns the party has seen.
    replay.press("M", after=60)
    replay.press("Return", after=60)
    replay.press("Down", after=30)
    replay.press("Return", after=60)
    replay.look("60-warp-list")
    replay.press("Return", after=200)
    replay.look("61-warped")
    replay.press("Up", after=200, hold=6)
    replay.look("62-village")


def member(game, name):
    return game["party"]["allCombatants"][name]


def check_shop(run):
    stage = "shop"
    game = game_of(showing(run, "05-bought", stage, "ShopOverlayViewController"), stage)
    expect(stage, "the gold after the sword", game["party"].get("gold"), 40)
    game = game_of(state_of(run, "06-sell", stage), stage)
    expect(stage, "Harlo's weapon once worn", member(game, "Harlo").get("weapon"), "sword")
    game = game_of(state_of(run, "08-sold", stage), stage)
    expect(stage, "the gold after selling the stick", game["party"].get("gold"), 41)
    expect(stage, "the bag after selling the stick", items(game), {"potion": 2})
    state = state_of(run, "09-left-shop", stage)
    expect_true(stage, "the shop is gone", not shows(state, "ShopOverlayViewController"), state.get("controllers"))


def check_inn(run):
    stage = "inn"
    showing(run, "10-inn", stage, "InnOverlayViewController")
    game = game_of(showing(run, "11-slept", stage, "TextboxOverlayViewController"), stage)
    expect(stage, "the gold after a night", game["party"].get("gold"), 31)
    expect(stage, "the night's variable", game["gameVariables"].get("village.restedAtInn"), True)


def check_priest(run):
    stage = "priest"
    state = state_of(run, "13-blessed", stage)
    game = game_of(state, stage)
    expect(stage, "the place before the priest", (game["location"]["x"], game["location"]["y"]), (3, 18))
    saved = state["saves"].get("save1.plist", {}).get("save", {})
    expect(stage, "the recorded slot's map", saved.get("map"), "DerwentVillage.ktilemap")
    expect(stage, "the recorded slot's gold", saved.get("party", {}).get("gold"), 31)


def is_selected_row(pixel):
    return all(abs(p - q) <= 8 for p, q in zip(pixel[:3], (130, 93, 35)))


def check_status(run):
    stage = "status"
    showing(run, "14-menu", stage, "StatusOverlayViewController")
    showing(run, "15-items", stage, "InventoryViewController")
    # The list opens with its first item row (not the sorting buttons above it) selected.
    width, height, rows = run.shot("15-items.png", stage)
    expect_true(stage, "the first item row shows its selection", is_selected_row(rows[110][150]), rows[110][150])
    for name, controller in (("16-magic", "SpellListViewController"), ("17-cast-on", "CombatantSelectorViewController"),
                             ("18-equipment", "EquipmentViewController"), ("19-quests", "QuestLogViewController"),
                             ("19-bestiary", "BestiaryViewController"), ("20-options", "OptionsViewController"),
                             ("20-keys", "KeyConfigurationViewController"),
                             ("22-status", "CombatantStatusViewController")):
        showing(run, name, stage, controller)
    state = state_of(run, "20-keys-left", stage)
    expect_true(stage, "the key configuration left for the options",
                shows(state, "OptionsViewController") and not shows(state, "KeyConfigurationViewController"),
                state.get("controllers"))
    state = state_of(run, "23-menu", stage)
    expect(stage, "the menu alone after its pages", state["controllers"][-1], "StatusOverlayViewController")


def check_world(run):
    stage = "world"
    game = game_of(state_of(run, "24-world", stage), stage)
    expect(stage, "the map out of the village", game.get("map"), "WorldMap.ktilemap")
    width, height, rows = run.shot("24-world.png", stage)
    expect_true(stage, "the world map's greens", share(rows, (0, 0) + WINDOW, green) > 0.3)
    showing(run, "25-battle", stage, "BattleViewController")


def check_battle(run):
    stage = "battle"
    showing(run, "27-spells", stage, "SpellListViewController")
    state = state_of(run, "28-focus", stage)
    expect(stage, "Focus taken without a target, Mira choosing", state["controllers"][-1], "BattleViewController")
    showing(run, "29-items", stage, "InventoryViewController")
    showing(run, "30-potion-on", stage, "CombatantSelectorViewController")
    state = state_of(run, "33-won", stage)
    game = game_of(state, stage)
    expect_true(stage, "the battle is over", not shows(state, "BattleViewController"), state.get("controllers"))
    expect(stage, "the potion Mira gave", items(game).get("potion"), 1)
    slimes = game["gameVariables"]["bestiary"]["EnemySlime"]
    # How many slimes come is the random source's: each one met was defeated.
    met, defeated = slimes.get("encounterCount", 0), slimes.get("defeatCount", 0)
    expect_true(stage, "the slimes' defeat in the bestiary", met >= 1 and defeated == met, (met, defeated))
    for name in ("Harlo", "Mira"):
        expect_true(stage, name + " gained experience", member(game, name).get("experience", 0) > 0)
    expect_true(stage, "the spoils in gold", game["party"].get("gold", 0) > 31, game["party"].get("gold"))


def check_continue(run):
    stage = "continue"
    showing(run, "34-quit-list", stage, "ListOverlayViewController")
    won = game_of(state_of(run, "33-won", stage), stage)
    check_title(run, "title after quitting", True, "35-title")
    showing(run, "36-save-menu", stage, "ContinueGameViewController")
    game = game_of(state_of(run, "37-continued", stage), stage)
    for key in ("map", "location"):
        expect(stage, "the continued game's " + key, game.get(key), won.get(key))
    expect(stage, "the continued gold", game["party"].get("gold"), won["party"].get("gold"))
    expect(stage, "the continued bag", items(game), items(won))
    for name in ("Harlo", "Mira"):
        for key in ("experience", "weapon", "hitPoints", "magicPoints"):
            expect(stage, "%s's %s" % (name, key), member(game, name).get(key), member(won, name).get(key))


def check_feather(run):
    stage = "feather"
    game = game_of(showing(run, "38-feather", stage, "TextboxOverlayViewController"), stage)
    expect(stage, "the map", game.get("map"), "DerwentVillage.ktilemap")
    expect(stage, "the feather in the bag", items(game).get("warpFeather"), 1)
    game = game_of(state_of(run, "39-world", stage), stage)
    expect(stage, "the map out of the village", game.get("map"), "WorldMap.ktilemap")


def check_road_battle(run):
    stage = "road"
    showing(run, "40-road", stage, "BattleViewController")
    game = game_of(state_of(run, "42-run", stage), stage)
    expect(stage, "Harlo's guard once he defends", member(game, "Harlo").get("status", 0) & STATUS_DEFEND, STATUS_DEFEND)
    # The seed's roll fails the run: the fight goes on, and the slime hits Mira, not the guard.
    before = game
    state = state_of(run, "43-no-way-out", stage)
    game = game_of(state, stage)
    expect_true(stage, "the failed run keeps the battle", shows(state, "BattleViewController"), state.get("controllers"))
    expect(stage, "Harlo unhurt behind his guard", member(game, "Harlo").get("hitPoints"),
           member(before, "Harlo").get("hitPoints"))
    expect_true(stage, "Mira hit", member(game, "Mira").get("hitPoints") < member(before, "Mira").get("hitPoints"))
    state = state_of(run, "44-won", stage)
    game = game_of(state, stage)
    expect_true(stage, "the battle is over", not shows(state, "BattleViewController"), state.get("controllers"))
    expect(stage, "the slimes defeated", game["gameVariables"]["bestiary"]["EnemySlime"].get("defeatCount"), 2)
    # The guard lasts one round; none follows the party out of a battle.
    for name in ("Harlo", "Mira"):
        expect(stage, name + "'s guard after the battle", member(game, name).get("status", 0) & STATUS_DEFEND, 0)


def check_cavern(run):
    stage = "cavern"
    won = game_of(state_of(run, "44-won", stage), stage)
    showing(run, "45-second-battle", stage, "BattleViewController")
    state = state_of(run, "46-over", stage)
    game = game_of(state, stage)
    expect_true(stage, "the second battle is over", not shows(state, "BattleViewController"), state.get("controllers"))
    # The party got away: the fight gave no experience.
    for name in ("Harlo", "Mira"):
        expect(stage, name + "'s experience after running", member(game, name).get("experience"),
               member(won, name).get("experience"))
        expect(stage, name + "'s guard after running", member(game, name).get("status", 0) & STATUS_DEFEND, 0)
    game = game_of(state_of(run, "47-cavern", stage), stage)
    expect(stage, "the map inside the mouth", game.get("map"), "LanternCavern.ktilemap")
    game = game_of(showing(run, "48-chest", stage, "TextboxOverlayViewController"), stage)
    expect(stage, "the potion from the entry's chest", items(game).get("hiPotion"), 1)
    # The barred door before the shade's chamber stays shut without its key.
    game = game_of(showing(run, "49-locked", stage, "TextboxOverlayViewController"), stage)
    expect(stage, "the barred door without its key", game["gameVariables"].get("cavern.jailDoorLocked"), True)
    # The feather tells why it does nothing here, and stays in the bag.
    state = showing(run, "50-no-warp", stage, "TextboxOverlayViewController")
    expect_true(stage, "the refusal over the bag", shows(state, "InventoryViewController"), state.get("controllers"))
    expect(stage, "the feather kept", items(game_of(state, stage)).get("warpFeather"), 1)
    state = showing(run, "50-no-warp-read", stage, "InventoryViewController")
    expect_true(stage, "the refusal read", not shows(state, "TextboxOverlayViewController"), state.get("controllers"))
    game = game_of(showing(run, "51-key", stage, "TextboxOverlayViewController"), stage)
    expect(stage, "the key from the east hall's chest", items(game).get("jailKey"), 1)
    game = game_of(state_of(run, "53-opened", stage), stage)
    expect(stage, "the key spent on the barred door", items(game).get("jailKey"), None)
    expect(stage, "the barred door open", game["gameVariables"].get("cavern.jailDoorLocked"), False)
    expect(stage, "before the doorway", (game["location"]["x"], game["location"]["y"]), (9, 9))


def check_boss(run):
    stage = "boss"
    showing(run, "54-potion-on", stage, "CombatantSelectorViewController")
    game = game_of(state_of(run, "54-healed", stage), stage)
    expect(stage, "the potion drunk", items(game).get("hiPotion"), None)
    harlo = member(game, "Harlo")
    expect(stage, "Harlo healed", harlo.get("hitPoints"), harlo.get("maximumHitPoints"))
    game = game_of(state_of(run, "55-shade", stage), stage)
    expect(stage, "beside the shade", (game["location"]["x"], game["location"]["y"]), (9, 6))
    # Its cry; the fight follows it.
    showing(run, "56-boss", stage, "TextboxOverlayViewController")
    state = showing(run, "57-credits", stage, "ScrollingTextViewController")
    game = game_of(state, stage)
    expect_true(stage, "the battle is over", not shows(state, "BattleViewController"), state.get("controllers"))
    wraith = game["gameVariables"]["bestiary"].get("EnemyLanternWraith", {})
    expect(stage, "the shade defeated", wraith.get("defeatCount"), 1)
    expect_true(stage, "the party stood", game["gameVariables"].get("cavern.fellToTheWraith") is None)
    state = state_of(run, "58-after-credits", stage)
    expect_true(stage, "the credits have rolled", not shows(state, "ScrollingTextViewController"), state.get("controllers"))
    expect(stage, "back in the cavern", game_of(state, stage).get("map"), "LanternCavern.ktilemap")


def check_warp(run):
    stage = "warp"
    game = game_of(state_of(run, "59-cave-mouth", stage), stage)
    expect(stage, "the map out of the cave", game.get("map"), "WorldMap.ktilemap")
    expect(stage, "beside the cave's mouth", (game["location"]["x"], game["location"]["y"]), (30, 9))
    game = game_of(showing(run, "60-warp-list", stage, "WarpOverlayViewController"), stage)
    game = game_of(state_of(run, "61-warped", stage), stage)
    expect(stage, "the warp's landing", (game.get("map"), game["location"]["x"], game["location"]["y"]),
           ("WorldMap.ktilemap", 11, 14))
    expect(stage, "the feather spent", items(game).get("warpFeather"), None)
    game = game_of(state_of(run, "62-village", stage), stage)
    expect(stage, "the map a step north", game.get("map"), "DerwentVillage.ktilemap")


STAGES = [
    ("title", play_title, check_title_stage),
    ("shop", play_shop, check_shop),
    ("inn", play_inn, check_inn),
    ("priest", play_priest, check_priest),
    ("status", play_status, check_status),
    ("world", play_world, check_world),
    ("battle", play_battle, check_battle),
    ("continue", play_continue, check_continue),
    ("feather", play_feather, check_feather),
    ("road", play_road, check_road_battle),
    ("cavern", play_cavern, check_cavern),
    ("boss", play_boss, check_boss),
    ("warp", play_warp, check_warp),
]


def start_game(game, resources, work, replay_path, name):
    """One run of the replay in WORK_FOLDER/name, with data folders of its own."""
    out = os.path.join(work, name)
    os.makedirs(out, exist_ok=True)
    for folder in ("lib", "cloud", "docs"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    env = dict(os.environ)
    env.update({
        "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "KVX_RESOURCE_DIR": resources,
        "KVX_WINDOW_SIZE": "%dx%d" % WINDOW, "KVX_RAND_SEED": SEED, "KVX_REPLAY": replay_path,
        "HOME": out, "KVX_LIBRARY_DIR": os.path.join(out, "lib"),
        "KVX_CLOUD_DIR": os.path.join(out, "cloud"), "KVX_DOCUMENTS_DIR": os.path.join(out, "docs"),
    })
    output = open(os.path.join(out, "output.txt"), "w")
    return out, subprocess.Popen([game], cwd=out, env=env, stdout=output, stderr=subprocess.STDOUT)


def finish_game(out, process):
    try:
        status = process.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise
    if status != 0:
        with open(os.path.join(out, "output.txt"), errors="replace") as f:
            raise LegFailure("the game", "exit status %d: %s" % (status, f.read()[-2000:]))
    return Run(out)


def run_game(game, resources, work, replay_text):
    """The replay played twice at once: the second run checks that the same seed and the same
    keys give the same game, dump for dump and frame for frame."""
    replay_path = os.path.join(work, "demo.replay")
    with open(replay_path, "w") as f:
        f.write(replay_text)
    runs = [start_game(game, resources, work, replay_path, name) for name in ("run", "again")]
    first, second = (finish_game(out, process) for out, process in runs)
    for name in sorted(os.listdir(first.folder)):
        if name.endswith((".json", ".png")) and not same_file(first.folder, second.folder, name):
            raise LegFailure("repeating the game", "%s differs between two runs with seed %s" % (name, SEED))
    return first


def same_file(folder, other, name):
    try:
        with open(os.path.join(folder, name), "rb") as a, open(os.path.join(other, name), "rb") as b:
            return a.read() == b.read()
    except OSError:
        return False


def play_and_check(all_stages, replay, play_game, held):
    """The command line's GAME RESOURCES WORK_FOLDER [LAST_STAGE]: the stages up to the last
    written into the replay, played by play_game(game, resources, work, text) and checked in
    turn; held is what a run that passes every check prints. The exit status."""
    game, resources, work = (os.path.abspath(arg) for arg in sys.argv[1:4])
    last = sys.argv[4] if len(sys.argv) > 4 else all_stages[-1][0]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    names = [name for name, _, _ in all_stages]
    stages = all_stages[:names.index(last) + 1]
    for _, play, _ in stages:
        play(replay)
    failures = []
    try:
        run = play_game(game, resources, work, replay.text())
        for _, _, check in stages:
            check(run)
    except subprocess.TimeoutExpired as timeout:
        failures.append("the game ran past %d s" % timeout.timeout)
    except LegFailure as failure:
        failures.append(str(failure))
    for failure in failures:
        print("FAILED", failure)
    if not failures:
        print(held)
    print("screenshots and dumps kept in", work)
    return 1 if failures else 0


def main():
    return play_and_check(STAGES, Replay(), run_game, "the demo plays through on the keyboard")


if __name__ == "__main__":
    sys.exit(main())
