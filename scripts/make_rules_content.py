#!/usr/bin/env python3
"""Writes the game data of the rules and the text-box images that show the party's health:

  resources/ItemLibrary.plist     every item, one table below
  resources/SpellLibrary.plist    every spell
  resources/Enemy<Name>.plist     one file per enemy (the world map's sets and the cave's)
  resources/Levels.plist          the level table of every hero's class
  resources/CraftingLibrary.plist the recipes, each taught by an item's "recipes"
  resources/DefaultSaves.plist    the stories offered and each story's starting party and variables
  resources/AttractMode.plist     the title screen's demo game: chapter 1 in the village
  resources/TextboxPoison.png, TextboxDanger.png, HeaderPoison.png, HeaderDanger.png,
  resources/NextButton{Normal,Poison,Danger}.png, PreviousButton{Normal,Poison,Danger}.png

Property lists are XML with sorted keys and the images plain RGBA PNGs, so two runs give the
same bytes. Run from the repository root: python3 scripts/make_rules_content.py
"""
import os
import plistlib
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pixel_font import write_png  # noqa: E402

HARLO = ["Harlo"]
HEROES = ["Harlo", "Pelkins"]

# Item key -> entry. Every key an item may carry is used at least once.
ITEMS = {
    "potion": {"name": "Potion", "description": "Restores about 40 hit points.", "type": "consumable",
               "castSpellWhenUsed": "heal1", "buyPrice": 20, "sellPrice": 10, "recipes": ["hiPotion"]},
    "hiPotion": {"name": "Hi-Potion", "description": "Restores about 120 hit points.", "type": "consumable",
                 "castSpellWhenUsed": "heal2", "buyPrice": 80, "sellPrice": 40},
    "ether": {"name": "Ether", "description": "Restores about 20 magic points.", "type": "consumable",
              "castSpellWhenUsed": "ether", "buyPrice": 60, "sellPrice": 30},
    "antidote": {"name": "Antidote", "description": "Cures poison.", "type": "consumable",
                 "castSpellWhenUsed": "antidote", "buyPrice": 15, "sellPrice": 7,
                 "recipes": ["emberTonic"]},
    "emberTonic": {"name": "Ember Tonic", "description": "Scorches one enemy.", "type": "consumable",
                   "castSpellWhenUsed": "fire1", "buyPrice": 0, "sellPrice": 25},
    "captureNet2": {"name": "Strong Net", "description": "Throws a net that may catch a weakened monster.",
                    "type": "consumable", "castSpellWhenUsed": "captureNet2", "buyPrice": 120, "sellPrice": 60},
    "pirateSoda": {"name": "Pirate Soda", "description": "Fizzy, and best kept that way.", "type": "consumable",
                   "castSpellWhenUsed": "warp", "buyPrice": 0, "sellPrice": 5},
    "warpFeather": {"name": "Warp Feather", "description": "Carries the party to a town it has seen.",
                    "type": "consumable", "castSpellWhenUsed": "warp", "buyPrice": 150, "sellPrice": 75},
    "talisman": {"name": "Talisman", "description": "A voidstone charm that dampens magic around it.",
                 "buyPrice": 0, "sellPrice": 0},
    "crafting_replicator": {"name": "Replicator", "description": "Copies one item of the bag, once.",
                            "buyPrice": 0, "sellPrice": 100},
    "jailKey": {"name": "Jail Key", "description": "Opens the locked door of Lantern Cavern.", "type": 1},
    "stick": {"name": "Stick", "description": "A sturdy stick.", "type": "weapon", "attackPower": 2,
              "equippableBy": HEROES, "attackSoundEffectNames": ["sfxStaffHit1", "sfxStaffHit2"],
              "buyPrice": 5, "sellPrice": 1},
    "sword": {"name": "Bronze Sword", "description": "A plain bronze blade.", "type": "weapon", "attackPower": 8,
              "criticalRate": 0.05, "equippableBy": HARLO,
              "attackSoundEffectNames": ["sfxSwordHit1", "sfxSwordHit2", "sfxSwordHit3", "sfxSwordHit4"],
              "buyPrice": 60, "sellPrice": 30},
    "emberBlade": {"name": "Ember Blade", "description": "A sword that burns what it cuts.", "type": "weapon",
                   "attackPower": 14, "criticalRate": 0.1, "strength": 2, "strongVersus": "fire",
                   "equippableBy": HARLO, "projectile": "Ember",
                   "attackSoundEffectNames": ["sfxMagicSwordHit1", "sfxMagicSwordHit2",
                                              "sfxMagicSwordHit3", "sfxMagicSwordHit4"],
                   "buyPrice": 0, "sellPrice": 150},
    "armor": {"name": "Leather Armor", "description": "Hardened leather.", "type": "armor", "defense": 5,
              "magicDefense": 1, "vitality": 1, "weakVersus": "fire", "equippableBy": HARLO,
              "buyPrice": 50, "sellPrice": 25},
    "shield": {"name": "Wooden Shield", "description": "Keeps the worst off.", "type": "shield", "defense": 3,
               "agility": -1, "status": "blind", "statusRate": 0.5, "equippableBy": HARLO,
               "defendSoundEffectNames": ["sfxPunch4"], "buyPrice": 40, "sellPrice": 20},
    "helmet": {"name": "Lantern Helm", "description": "Its lamp keeps sleep and dark away.", "type": "helmet",
               "defense": 2, "intelligence": 1, "luck": 3, "status": ["sleep", "blind"],
               "strongVersus": "ice|statuseffects", "equippableBy": HARLO, "buyPrice": 70, "sellPrice": 35},
}

# Spell key -> entry. Types are written as names.
SPELLS = {
    "heal1": {"name": "Heal", "description": "Restores hit points.", "type": "healing|field|battle",
              "power": 40, "magicCost": 4, "animation": "Heal"},
    "heal2": {"name": "Heal II", "description": "Restores more hit points.", "type": "healing|field|battle",
              "power": 120, "magicCost": 10, "animation": "Heal"},
    "heal3": {"name": "Heal III", "description": "Restores many hit points to the party.",
              "type": "healing|field|battle", "power": 300, "magicCost": 24, "attackAll": True,
              "animation": "Heal"},
    "ninja_heal": {"name": "Mend", "description": "A quick field dressing.", "type": "healing|field|battle|technique",
                   "power": 25, "magicCost": 2},
    "ether": {"name": "Ether", "description": "Restores magic points.", "type": "magicheal|field|battle",
              "power": 20},
    "antidote": {"name": "Antidote", "description": "Cures poison.", "type": "takestatus|field|battle",
                 "status": "poison", "magicCost": 2},
    "revive": {"name": "Revive", "description": "Brings a fallen ally back.", "type": "healing|targetdead|field|battle",
               "power": 30, "magicCost": 16, "battleText": "$sourceName calls $targetName back!"},
    "exit": {"name": "Exit", "description": "Leads the party out of a dungeon.", "type": "special|field",
             "magicCost": 6},
    "warp": {"name": "Warp", "description": "Carries the party to a town it has seen.", "type": "special|field",
             "magicCost": 8},
    "focus": {"name": "Focus", "description": "Charges the next blow.", "type": "special|battle|technique",
              "battleText": "$sourceName gathers strength."},
    "breakFocus": {"name": "Shout", "description": "Breaks an enemy's focus.", "type": "special|battle|technique",
                   "statusRate": 0.75, "animation": "Shout"},
    "sacrifice": {"name": "Sacrifice", "description": "Gives one's life to heal another.",
                  "type": "healing|special|battle", "power": 500, "magicCost": 0},
    "thief_steal": {"name": "Steal", "description": "Takes an item from an enemy.", "type": "special|battle|technique",
                    "stealRate": 1.0, "battleText": "$sourceName reaches for $targetName's pockets!"},
    "captureNet2": {"name": "Strong Net", "description": "Catches a weakened monster.", "type": "special|battle",
                    "captureRate": 0.6, "animation": "Net"},
    "fire1": {"name": "Fire", "description": "Burns one enemy.", "type": "attacking|battle|black", "power": 18,
              "magicCost": 5, "affinity": "fire", "attackMultiplier": 0.25, "animation": "Fire"},
    "venom": {"name": "Venom", "description": "Bites with lightning and poison.", "type": "givestatus|battle",
              "power": 8, "affinity": "lightning", "status": "poison", "statusRate": 0.4,
              "attackMultiplier": 0.5, "counterAttackRate": 0.25, "counterAttackMultiplier": 0.5,
              "animation": "Lightning"},
    "quake": {"name": "Quake", "description": "Shakes every enemy.", "type": "attacking|battle", "power": 14,
              "magicCost": 9, "affinity": "earth", "attackAll": True, "animation": "Quake"},
}

# Recipe key (the product's item key) -> ingredients, one entry per item used up.
RECIPES = {
    "emberTonic": ["antidote", "antidote", "potion"],
    "hiPotion": ["potion", "potion", "potion"],
}

# --- The field and battle menus' cases in play: a whole-party item (Wren's gift in the
# village's crafting corner), and the hero's first spells, one for the field and the battle and
# one for the battle alone. The enemy-targeting item is "emberTonic", crafted at the bench.
ITEMS.update({
    "healingMist": {"name": "Healing Mist", "description": "Restores about 25 hit points to the whole party.",
                    "type": "consumable", "castSpellWhenUsed": "healingMist", "buyPrice": 0, "sellPrice": 15},
})
SPELLS.update({
    "healingMist": {"name": "Healing Mist", "description": "Restores hit points to the whole party.",
                    "type": "healing|field|battle", "power": 25, "attackAll": True, "animation": "Heal"},
})
HARLO_SPELLS = ["heal1", "focus"]

# The heroes' classes: an experience factor, the boosts of every level after the first and the
# healing spells taught by level. Level n needs factor * (n - 1) * n / 2 experience in all, so
# each level asks more than the one before.
LEVEL_COUNT = 20
CLASSES = {
    "Harlo": {"factor": 16, "boosts": {"strengthBoost": 2, "agilityBoost": 1, "intelligenceBoost": 1,
                                       "vitalityBoost": 2, "luckBoost": 1, "hitPointsBoost": 3,
                                       "magicPointsBoost": 1},
              "spells": {2: ["heal1"], 8: ["heal2"], 14: ["heal3"]}},
    "Pelkins": {"factor": 12, "boosts": {"strengthBoost": 1, "agilityBoost": 2, "intelligenceBoost": 2,
                                         "vitalityBoost": 1, "luckBoost": 2, "hitPointsBoost": 2,
                                         "magicPointsBoost": 2},
                "spells": {2: ["ninja_heal"], 5: ["heal1"], 11: ["heal2"]}},
}


def level_table(klass):
    table = {}
    for level in range(1, LEVEL_COUNT + 1):
        record = {"experienceNeeded": klass["factor"] * (level - 1) * level // 2}
        if level > 1:
            record.update(klass["boosts"])
        if level in klass["spells"]:
            record["spellsLearned"] = klass["spells"][level]
        table["level-%d" % level] = record
    return table


# What a battle says when a party member falls ("$sourceName" is the member's name); without it a
# member would fall with the engine's words for a nameless enemy.
HERO_DEFEAT_TEXT = "$sourceName has fallen!"


def hero(name, weapon, spells, statistics):
    """A hero's starting record: level 1 without "experience", which the level table supplies."""
    record = {"combatantID": name, "name": name, "displayName": name, "class": name, "actor": name,
              "portrait": name, "level": 1, "weapon": weapon, "spells": spells,
              "defeatText": HERO_DEFEAT_TEXT}
    record.update(statistics)
    return record


def starting_save(member, items, gold, intro_text=None):
    save = {
        "party": {"gold": gold, "inventory": {"items": [{"item": key, "count": count} for key, count in items]},
                  "knownCraftingRecipes": [], "allCombatants": {member["combatantID"]: member},
                  "activeCombatants": [member["combatantID"]]},
        "gameVariables": {"bestiary": {}},
        # Every chapter starts in the village.
        "map": "DerwentVillage.ktilemap",
    }
    # The chapter's opening monologue; the village opens at its "Intro" entrance after it.
    if intro_text:
        save["introText"] = intro_text
    return save


INTRO_TEXT = [
    "Derwent sleeps at the edge of the old road.",
    "Each night a lantern burned deep in the cavern to the east.",
    "Three nights ago, it went dark.",
]
STORIES = ["Harlo1", "Pelkins1"]
DEFAULT_SAVES = {
    "availableStories": STORIES,
    "availableStories_debug": STORIES,
    "Harlo1": starting_save(hero("Harlo", "stick", HARLO_SPELLS, {"maximumHitPoints": 30,
                                                                    "maximumMagicPoints": 6, "strength": 8,
                                                                    "agility": 6, "intelligence": 4,
                                                                    "vitality": 8, "luck": 5}),
                            [("potion", 2)], 100, INTRO_TEXT),
    "Pelkins1": starting_save(hero("Pelkins", "stick", ["ninja_heal"], {"maximumHitPoints": 26,
                                                                          "maximumMagicPoints": 10,
                                                                          "strength": 7, "agility": 9,
                                                                          "intelligence": 7, "vitality": 6,
                                                                          "luck": 8}),
                              [("potion", 1), ("antidote", 1)], 60),
}

# The title screen's attract demo: chapter 1's party in the village, opened at "demo1" by the
# menu, with no opening text.
ATTRACT_MODE = {key: value for key, value in DEFAULT_SAVES["Harlo1"].items() if key != "introText"}

BATTLE_COMMANDS_FIGHT = [{"action": "fight", "description": "$sourceName attacks $targetName!"}]


def commands(*extra):
    """An enemy's commands: the plain attack first, then its own."""
    return BATTLE_COMMANDS_FIGHT + list(extra)


# Enemy name -> entry ("Enemy<Name>.plist"). The world map's regions use SLIME, BAT and WOLF
# sets; Lantern Cavern uses BAT and SKELETON, and its boss is the LANTERN_WRAITH. Between them
# the commands use every action a battle knows: fight, cast (a poison bite, a flame, a group
# quake), use, run, defend, callScript and text. Every enemy rewards experience and gold, most
# drop an item, and each one a net can catch has the names a caught one takes and the sprite it
# walks with ("actor"). Those met in groups also have the line that opens a battle against several
# of them ("groupIntroductionText", "$count" their number). The boss cannot be escaped or caught; its script in the cavern chooses
# its commands (resources/BattleCues.lua). A "text" line is shown as written: no placeholders.
# The boss names the battle piece by its file, as the cavern does, so its fight goes on under
# the music the cavern already plays.
ENEMIES = {
    "Slime": {"name": "Slime", "displayName": "Green Slime", "portrait": "Slime", "actor": "Slime",
              "maximumHitPoints": 18, "level": 1, "strength": 8, "agility": 4, "vitality": 4, "intelligence": 2,
              "luck": 2, "experienceReward": 4, "goldReward": 3, "weakVersus": "fire",
              "items": ["potion", {"item": "antidote", "stealRate": 0.5, "dropRate": 0.2}],
              "battleCommands": commands(
                  {"action": "defend", "description": "$sourceName hardens into a lump."},
                  {"action": "text", "text": "The slime wobbles.", "duration": 2.0}),
              "captureNames": ["Goop", "Jelly"],
              "introductionText": "A $sourceName oozes closer!",
              "groupIntroductionText": "$count Green Slimes ooze closer!", "defeatText": "The $sourceName melts away."},
    "Bat": {"name": "Bat", "displayName": "Cave Bat", "portrait": "Bat", "actor": "Bat", "maximumHitPoints": 14,
            "level": 2, "strength": 10, "agility": 20, "vitality": 3, "luck": 6, "experienceReward": 6,
            "goldReward": 4, "strongVersus": "earth", "weakVersus": ["ice"],
            "items": [{"item": "potion", "stealRate": 0.25, "dropRate": 0.1}],
            "battleCommands": commands(
                {"action": "cast", "spell": "venom", "description": "$sourceName bites $targetName!"},
                {"action": "run", "description": "$sourceName flits towards the dark."}),
            "captureNames": ["Flit", "Nib"],
            "introductionText": "A $sourceName swoops down!",
            "groupIntroductionText": "$count Cave Bats swoop down!", "defeatText": "The $sourceName flutters off."},
    # The wolf's howl calls one more wolf into the fight, once while the party is on the map.
    "Wolf": {"name": "Wolf", "displayName": "Grey Wolf", "portrait": "Wolf", "actor": "Wolf",
             "maximumHitPoints": 30, "level": 3, "strength": 16, "agility": 14, "vitality": 8, "luck": 4,
             "experienceReward": 10, "goldReward": 8,
             "items": [{"item": "hiPotion", "stealRate": 0.05, "dropRate": 0.05}, "potion"],
             "battleCommands": commands(
                 {"action": "callScript", "description": "$sourceName howls for the pack!",
                  "execute": "if not WolfPackCalled then WolfPackCalled = true showBattle('Wolf') end"},
                 {"action": "text", "text": "The wolf circles, watching.", "duration": 2.0}),
             "captureNames": ["Fang", "Ash"],
             "introductionText": "A $sourceName growls!",
             "groupIntroductionText": "$count Grey Wolves growl!", "defeatText": "The $sourceName runs off."},
    "Skeleton": {"name": "Skeleton", "portrait": "Skeleton", "actor": "Skeleton", "maximumHitPoints": 40,
                 "level": 4, "strength": 20, "agility": 8, "vitality": 12, "intelligence": 4, "luck": 2,
                 "experienceReward": 16, "goldReward": 14, "weakVersus": "fire|statuseffects",
                 "strongVersus": "death", "status": "normal",
                 "items": [{"item": "ether", "stealRate": 0.2, "dropRate": 0.15}],
                 "battleCommands": commands(
                     {"action": "defend", "description": "$sourceName raises its bony arms."},
                     {"action": "use", "item": "potion", "description": "$sourceName pours a $itemName over $targetName."}),
                 "captureNames": ["Rattles", "Osric"],
                 "introductionText": "A $sourceName rattles to its feet!",
                 "groupIntroductionText": "$count Skeletons rattle to their feet!",
                 "defeatText": "The $sourceName falls apart."},
    "LanternWraith": {"name": "LanternWraith", "displayName": "Lantern Wraith", "portrait": "LanternWraith",
                      "actor": "LanternWraith", "maximumHitPoints": 160, "maximumMagicPoints": 40, "level": 6,
                      "strength": 26, "agility": 12, "vitality": 14, "intelligence": 20, "luck": 8,
                      "experienceReward": 80, "goldReward": 100, "strongVersus": "fire|death", "weakVersus": "ice",
                      "inescapable": True, "magicImmunity": True, "battleMusic": "Battle.mp3",
                      "magicMenuTitle": "Curses", "spells": ["fire1", "venom", "quake"],
                      "items": [{"item": "emberBlade", "stealRate": 0.1, "dropRate": 1.0}],
                      "battleCommands": commands(
                          {"action": "text", "text": "The wraith raises the stolen lantern.", "duration": 2.0},
                          {"action": "cast", "spell": "fire1", "description": "$sourceName hurls flame!"},
                          {"action": "cast", "spell": "quake", "description": "$sourceName shakes the cavern!"},
                          {"action": "callScript", "description": "The lantern flares. The walls tremble.",
                           "execute": "rumble(1, 2, 1)"}),
                      "introductionText": "The $sourceName flickers out of the dark!",
                      "defeatText": "The $sourceName gutters out."},
}

# The party's health colours of the text box: green while poisoned, red while in danger.
PALETTES = {
    "Normal": {"fill": (24, 40, 104, 230), "border": (232, 232, 248, 255), "shade": (12, 20, 56, 255)},
    "Poison": {"fill": (22, 84, 34, 230), "border": (196, 240, 120, 255), "shade": (10, 40, 16, 255)},
    "Danger": {"fill": (112, 20, 32, 230), "border": (255, 176, 190, 255), "shade": (56, 8, 16, 255)},
}
TEXTBOX_SIZE = (224, 48)
HEADER_SIZE = (80, 16)
BUTTON_SIZE = (12, 12)


def write_plist(path, root):
    with open(path, 'wb') as f:
        plistlib.dump(root, f, fmt=plistlib.FMT_XML, sort_keys=True)


def write_image(path, width, height, pixels):
    """pixels: flat RGBA values, row by row."""
    rows = [[tuple(pixels[(y * width + x) * 4:(y * width + x + 1) * 4]) for x in range(width)]
            for y in range(height)]
    write_png(path, width, height, rows)


def panel(width, height, palette):
    """A framed panel with cut corners: a 1-pixel border, a shaded inner line and the fill."""
    pixels = [0] * (width * height * 4)
    for y in range(height):
        for x in range(width):
            edge = min(x, y, width - 1 - x, height - 1 - y)
            corner = min(x, width - 1 - x) + min(y, height - 1 - y)
            if corner < 2:
                continue
            colour = palette["border"] if edge == 0 or corner == 2 else (
                palette["shade"] if edge == 1 else palette["fill"])
            pixels[(y * width + x) * 4:(y * width + x + 1) * 4] = colour
    return pixels


def arrow(width, height, palette, pointing_right):
    """A triangle pointing right (next) or left (previous): filled, with a 1-pixel outline."""
    middle = (height - 1) / 2.0
    inside = set()
    for y in range(height):
        reach = int((middle - abs(y - middle)) * (width - 2) / middle) if middle else 0
        for step in range(reach + 1):
            inside.add((1 + step if pointing_right else width - 2 - step, y))
    pixels = [0] * (width * height * 4)
    for (x, y) in inside:
        outline = any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        colour = palette["border"] if outline else palette["fill"][:3] + (255,)
        pixels[(y * width + x) * 4:(y * width + x + 1) * 4] = colour
    return pixels


def write_images(root):
    for mood, palette in PALETTES.items():
        for name, pointing_right in (("NextButton", True), ("PreviousButton", False)):
            write_image(os.path.join(root, "%s%s.png" % (name, mood)), BUTTON_SIZE[0], BUTTON_SIZE[1],
                      arrow(BUTTON_SIZE[0], BUTTON_SIZE[1], palette, pointing_right))
        if mood == "Normal":
            continue  # The plain text box and header belong to the user interface's own images.
        write_image(os.path.join(root, "Textbox%s.png" % mood), TEXTBOX_SIZE[0], TEXTBOX_SIZE[1],
                  panel(TEXTBOX_SIZE[0], TEXTBOX_SIZE[1], palette))
        write_image(os.path.join(root, "Header%s.png" % mood), HEADER_SIZE[0], HEADER_SIZE[1],
                  panel(HEADER_SIZE[0], HEADER_SIZE[1], palette))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "resources"
    write_plist(os.path.join(root, "ItemLibrary.plist"), ITEMS)
    write_plist(os.path.join(root, "SpellLibrary.plist"), SPELLS)
    for name, entry in ENEMIES.items():
        write_plist(os.path.join(root, "Enemy%s.plist" % name), entry)
    write_plist(os.path.join(root, "Levels.plist"), {name: level_table(klass) for name, klass in CLASSES.items()})
    write_plist(os.path.join(root, "CraftingLibrary.plist"),
                {key: {"recipeItemKeys": keys} for key, keys in RECIPES.items()})
    write_plist(os.path.join(root, "DefaultSaves.plist"), DEFAULT_SAVES)
    write_plist(os.path.join(root, "AttractMode.plist"), ATTRACT_MODE)
    write_images(root)


if __name__ == '__main__':
    main()
