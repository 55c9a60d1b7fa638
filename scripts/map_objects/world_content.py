"""The people, monsters and things of the three maps, their music, camera and weather, the
scripts of particular tiles and the exits between the maps.

Every object is a sprite ("type" "ksprite") with a behaviour; the set-up functions
("setEnemy", "setTreasure", ...) live in resources/MapObjects.lua, and the inline "scripts"
call the functions of the map scripts. The sprites are drawn by scripts/make_map_object_sprites.py
and scripts/make_sprite_content.py.
"""


def path(*nodes, loop=-1):
    """A named path's description: (x, y, delay) nodes in tiles, looping `loop` times."""
    return {"loopCount": loop, "nodes": [{"x": x, "y": y, "delay": d} for x, y, d in nodes]}


def person(sprite, x, y, touch, behaviour="npc", stroll=None, actor_id=None):
    entry = {"type": "ksprite", "filename": sprite, "x": x, "y": y, "isSolid": True,
             "behavior": {"type": behaviour}, "scripts": {"onTouch": touch}}
    if stroll:
        entry["paths"] = {"default": path(*stroll)}
    if actor_id:
        entry["actorID"] = actor_id
    return entry


def monster(sprite, x, y, enemies, cry, boss=False, **extra):
    # The behaviour's keys become the actor's values: the fight reads "enemies" and "boss".
    behaviour = {"type": "monster", "enemies": enemies}
    if boss:
        behaviour["boss"] = True
    entry = {"type": "ksprite", "filename": sprite, "x": x, "y": y, "isSolid": True,
             "behavior": behaviour,
             "scripts": {"onTouch": 'confront(this, "%s")' % cry}}
    entry.update(extra)
    return entry


def treasure(x, y, **contents):
    return {"type": "ksprite", "filename": "Treasure", "x": x, "y": y, "isSolid": True,
            "behavior": dict(contents, type="treasure"), "scripts": {"onTouch": "openTreasure(this)"}}


def collectable(sprite, x, y, item, count=1):
    return {"type": "ksprite", "filename": sprite, "x": x, "y": y, "isSolid": True,
            "behavior": {"type": "collectable", "item": item, "count": count},
            "scripts": {"onTouch": "collect(this)"}}


def say(text):
    return 'showTextbox("%s")' % text


def open_map(map_file, entrance):
    return 'openMap("%s", "%s")' % (map_file, entrance)


def enter_on(*cells, code):
    """Map tile properties running `code` when the player steps onto any of the cells."""
    return {"tile-%d_%d" % cell: {"scripts": {"onEnter": code}} for cell in cells}


JAIL_KEY = "jailKey"

OBJECTS = {
    "world": [
        # A trader walks the road between the village and the bridge.
        person("Merchant", 12, 16, say("Trader: The road east ends at the cavern. Nobody goes there now."),
               stroll=[(12, 16, 2.0), (19, 16, 2.0)]),
    ],
    "village": [
        person("Elder", 12, 13, say("Elder: The cavern lies east along the road. Take care, $name.")),
        person("Hetty", 5, 11, say("Hetty: The lantern lit our fields at night. Now the wolves come close."),
               behaviour="villager", stroll=[(5, 11, 1.0), (8, 11, 0.0), (8, 12, 1.0), (5, 12, 0.0)]),
        # Tomas walks the grass along the north fence, clear of the doors where traders stand.
        person("Tomas", 20, 1, say("Tomas: Old Brannoc kept the cavern key. He hid it in a chest, they say."),
               behaviour="villager", stroll=[(20, 1, 0.5), (25, 1, 1.5), (25, 2, 0.0), (20, 2, 1.0)]),
        treasure(26, 12, gold=25),
        collectable("Herb", 7, 18, "antidote"),
    ],
    "cave": [
        # The barred door of the side chamber, gone once it has been unlocked.
        {"type": "ksprite", "filename": "JailDoor", "x": 9, "y": 8, "isSolid": True, "actorID": "jailDoor",
         "prerequisite": "cavern.jailDoorLocked", "behavior": {"type": "door", "lockItem": JAIL_KEY},
         "scripts": {"onTouch": 'tryJailDoor(this, "%s")' % JAIL_KEY}},
        treasure(20, 2, item=JAIL_KEY),
        monster("Bat", 16, 5, ["Bat", "Bat"], "A bat shrieks and beats its wings in your face!",
                paths={"default": path((16, 5, 0.0), (19, 5, 0.5), (19, 6, 0.0), (16, 6, 0.5))}),
        # A slime in the tunnel; in the second chapter a skeleton stands guard there instead.
        monster("Slime", 6, 10, ["Slime"], "The slime wobbles and blocks the way.",
                story={"Pelkins1": {"filename": "Skeleton",
                                    "behavior": {"enemies": ["Skeleton"]},
                                    "scripts": {"onTouch": 'confront(this, "The skeleton rattles its bones.")'}}}),
        # The shade that stole the lantern waits only for those who heard of it.
        monster("LanternWraith", 10, 6, ["LanternWraith"], "The shade raises the stolen lantern. Its light burns cold.",
                prerequisite="quest.cavern.heard", boss=True),
        {"type": "ksprite", "filename": "Lever", "x": 20, "y": 8, "isSolid": True, "actorID": "lever",
         "behavior": {"type": "switch"}, "scripts": {"onTouch": "pullLever(this)"}},
        collectable("Crystal", 2, 13, "ether"),
    ],
}

PROPERTIES = {
    "world": {
        "backgroundMusic": "Opening",
        "cameraMode": "overworld",
        "tileProperties": dict(enter_on((11, 13), code=open_map("DerwentVillage.ktilemap", "WorldMap")),
                               **enter_on((30, 8), code=open_map("LanternCavern.ktilemap", "WorldMap"))),
    },
    "village": {
        # Without an alias the name is the file: ".mp3" plays as the ".ogg" stream.
        "backgroundMusic": "Village.mp3",
        "cameraMode": "town",
        # The street north of where a new game starts: the elder's welcome.
        "tileProperties": enter_on((13, 14), (14, 14), (15, 14), code="greetNewcomer()"),
    },
    "cave": {
        # The battle piece under its file name: the battle screen keeps a map's music when it
        # is "Battle.mp3", so fights in the cavern neither stop nor restart it.
        "backgroundMusic": "Battle.mp3",
        "cameraMode": "town",
        "effect": "fog",
        "effectProperties": {"alpha": 0.55},
    },
}

def leading_to(map_file, entrance):
    """Every edge of a map, and the exit spell, leading to one entrance of another map."""
    return {name: {"script": open_map(map_file, entrance)} for name in ("north", "south", "east", "west", "default")}


EXITS = {
    # The world's edges are sea; the exit spell there brings the party back to Derwent.
    "world": leading_to("DerwentVillage.ktilemap", "WorldMap"),
    "village": leading_to("WorldMap.ktilemap", "DerwentVillage"),
    "cave": leading_to("WorldMap.ktilemap", "LanternCavern"),
}
