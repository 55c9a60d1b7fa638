#!/usr/bin/env python3
"""Writes what the demo's battles need beyond the enemies' own files, resources/game/Enemy<Name>.plist,
which are edited by hand:

  resources/game/Wolf.ksprite, Wolf.png   the grey wolf that walks with the party once a net caught
                                     one, 16 x 16: "walk" in the four facings, two frames each

Deterministic: run twice, same bytes. Run from anywhere: python3 scripts/make_enemies_content.py
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_map_object_sprites as objects  # noqa: E402
import make_sprite_content as base  # noqa: E402


def draw_wolf(cell, facing, frame):
    fur, shade, eye = (150, 150, 160), (96, 96, 110), (250, 220, 80)
    stride = frame
    cell.rect(3, 6, 10, 5, fur)
    cell.rect(3, 10, 10, 1, shade)
    for leg in (4, 11):
        cell.rect(leg - stride if leg == 4 else leg + stride - 1, 11, 2, 4, shade)
    if facing == "North":
        cell.rect(6, 3, 4, 4, shade)
        cell.rect(7, 11, 2, 3, fur)
        return
    head = {"South": 6, "East": 10, "West": 2}[facing]
    cell.rect(head, 3, 4, 4, fur)
    cell.dot(head, 2, shade)
    cell.dot(head + 3, 2, shade)
    cell.dot(head + 1, 4, eye)
    cell.dot(head + 2, 4, eye)
    if facing != "South":
        tail = 1 if facing == "East" else 13
        cell.rect(tail, 5 - stride, 2, 2, shade)


objects.MONSTERS["Wolf"] = (objects.MONSTER_CELL, draw_wolf, 2, 0.5)


def main():
    base.save("Wolf", *objects.monster("Wolf"))


if __name__ == "__main__":
    main()
