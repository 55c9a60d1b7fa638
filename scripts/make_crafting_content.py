#!/usr/bin/env python3
"""Writes the village's crafting corner: the sprites of its bench and of the villager beside it.
Their script, resources/game/VillageCrafting.lua, is edited by hand.

  resources/game/CraftingBench.png, CraftingBench.ksprite
                                 the bench, 16 x 16: "walk" and "walkSouth", a lamp that flickers
  resources/game/Wren.png, Wren.ksprite
                                 the villager: red hair in a bun, a blue dress

The map objects themselves are in resources/game/DerwentVillage.ktilemap, edited by hand.
Deterministic: run twice, same bytes. Run from anywhere: python3 scripts/make_crafting_content.py
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_people_sprites as people  # noqa: E402
import make_sprite_content as base  # noqa: E402

BENCH = "CraftingBench"
VILLAGER = "Wren"
# Her look, as the people's looks in scripts/make_people_sprites.py.
VILLAGER_LOOK = {"style": "bun", "hair": (170, 60, 30), "skin": (232, 186, 148), "garment": "dress",
                 "top": (70, 120, 150), "shade": (48, 86, 110), "trim": (200, 200, 210), "legs": (232, 186, 148),
                 "boots": (60, 44, 30), "sleeves": True}

TOP, LEGS, TOOL, LAMP, GLOW = (150, 100, 52), (96, 58, 26), (170, 174, 186), (236, 196, 60), (255, 244, 170)


def draw_bench(cell, lit):
    """A workbench seen from the front: top, legs, a hammer and a lamp on it."""
    cell.rect(1, 7, 14, 3, base.OUTLINE)
    cell.rect(2, 8, 12, 1, TOP)
    for x in (2, 12):
        cell.rect(x, 10, 2, 5, LEGS)
    cell.rect(2, 12, 12, 1, LEGS)
    cell.rect(4, 5, 4, 2, TOOL)
    cell.rect(5, 3, 2, 2, LEGS)
    cell.rect(10, 4, 3, 3, LAMP)
    cell.dot(11, 3 if lit else 4, GLOW)


def bench():
    sheet = base.Sheet(32, 16)
    frames = []
    for column in range(2):
        draw_bench(sheet.cell(column * 16, 0, 16, 16), column == 1)
        frames.append({"cellFrame": base.rect(column * 16, 0, 16, 16)})
    look = {"objectID": "walk", "duration": 1.0, "parts": [{"objectID": "body", "frames": frames}]}
    animations = {"walk": look, "walkSouth": dict(look, objectID="walkSouth")}
    return sheet, base.sprite(BENCH + ".png", base.rect(0, 0, 16, 16), (8, 8), animations)


def main():
    for name, (sheet, description) in ((BENCH, bench()), (VILLAGER, people.figure(VILLAGER, VILLAGER_LOOK))):
        base.save(name, sheet, description)


if __name__ == "__main__":
    main()
