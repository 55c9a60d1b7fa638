"""The village's crafting corner, in the grassy yard north of the west houses, off every street:
the bench that teaches two recipes and opens crafting, the chest holding a replicator, and Wren,
who asks through a list what the party needs. Touched, each calls resources/VillageCrafting.lua
(written by scripts/make_crafting_content.py); the chest is an ordinary treasure.

The player reaches all three from the top of the main street, walking west along row 2 and
facing north.
"""

BENCH = (5, 1)
CHEST = (8, 1)
WREN = (11, 1)
REPLICATOR = "crafting_replicator"

OBJECTS = {
    "village": [
        {"type": "ksprite", "filename": "CraftingBench", "actorID": "craftingBench", "x": float(BENCH[0]),
         "y": float(BENCH[1]), "isSolid": True, "scripts": {"onTouch": "useCraftingBench()"}},
        {"type": "ksprite", "filename": "Treasure", "x": float(CHEST[0]), "y": float(CHEST[1]), "isSolid": True,
         "behavior": {"type": "treasure", "item": REPLICATOR}, "scripts": {"onTouch": "openTreasure(this)"}},
        {"type": "ksprite", "filename": "Wren", "actorID": "wren", "x": float(WREN[0]), "y": float(WREN[1]),
         "isSolid": True, "behavior": {"type": "npc"}, "scripts": {"onTouch": "askWren()"}},
    ],
}
