#!/usr/bin/env python3
"""Writes the sprites of the monsters and things that stand on the maps into resources/, with
their ".ksprite" descriptions (version 2), drawn here as flat shapes (the villagers are drawn by
scripts/make_people_sprites.py):

  Pelkins     the second chapter's hero, 16 x 24 cells: the hero's figure in his own colours,
              "walk" and "run" in the four facings (four frames each), "walkSouth" first
  Skeleton    the same figure in bone and shadow
  Bat, Slime  monsters, 16 x 16: "walk" in the four facings, two frames each
  LanternWraith
              the cavern's boss, 16 x 24: a hooded shade holding a lantern, floating
  Lever       a switch, 16 x 16: "walk" (its look when placed), "walkSouth", "off" and "on"
  Herb, Crystal
              things to pick up, 16 x 16: "walk" and "walkSouth", a glint in two frames

Every name is kept in the tables below. Deterministic: run twice, same bytes.
Run from anywhere: python3 scripts/make_map_object_sprites.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sprite_content as base  # noqa: E402

# The hero's colours each figure wears instead: (hair, skin, tunic, tunic shade, belt, legs,
# boots).
PEOPLE = {
    "Pelkins": ((30, 30, 36), (240, 200, 160), (44, 44, 60), (28, 28, 40), (180, 40, 40), (40, 40, 52),
                (24, 24, 30)),
    "Skeleton": ((236, 232, 220), (236, 232, 220), (200, 196, 184), (150, 146, 136), (120, 110, 100),
                 (200, 196, 184), (150, 146, 136)),
}
PERSON_CELL = (16, 24)
MONSTER_CELL = (16, 16)
WRAITH_CELL = (16, 24)
FACINGS = base.FACINGS


def recoloured_hero(colours):
    """The hero's sheet and description drawn in a person's colours."""
    names = ("HAIR", "SKIN", "TUNIC", "TUNIC_DARK", "BELT", "LEGS", "BOOTS")
    saved = {name: getattr(base, name) for name in names}
    try:
        for name, colour in zip(names, colours):
            setattr(base, name, colour)
        return base.hero()
    finally:
        for name, colour in saved.items():
            setattr(base, name, colour)


def person(name):
    sheet, description = recoloured_hero(PEOPLE[name])
    description["sprite"]["textureName"] = name + ".png"
    return sheet, description


# --- monsters ------------------------------------------------------------------------------

def draw_bat(cell, facing, frame):
    body, wing, eye = (70, 50, 90), (110, 80, 140), (250, 220, 80)
    up = frame == 0
    cell.rect(6, 6, 4, 5, body)
    cell.rect(7, 4, 2, 2, body)
    for side in (0, 1):
        x = 1 if side == 0 else 10
        if up:
            cell.rect(x, 3, 5, 2, wing)
            cell.rect(x + (3 if side == 0 else 0), 5, 2, 3, wing)
        else:
            cell.rect(x, 8, 5, 2, wing)
            cell.rect(x + (3 if side == 0 else 0), 6, 2, 2, wing)
    if facing != "North":
        eyes = {"South": (6, 9), "East": (9, 9), "West": (6, 6)}[facing]
        cell.dot(eyes[0], 7, eye)
        cell.dot(eyes[1], 7, eye)


def draw_slime(cell, facing, frame):
    body, shine, eye = (80, 190, 110), (180, 240, 190), (20, 40, 30)
    squash = frame
    top = 6 + squash
    for y in range(top, 15):
        half = min(7, 3 + (y - top) * 2) + squash
        cell.rect(8 - half, y, 2 * half, 1, body)
    cell.rect(5, top + 1, 2, 1, shine)
    if facing != "North":
        shift = {"South": 0, "East": 2, "West": -2}[facing]
        cell.dot(6 + shift, top + 4, eye)
        cell.dot(9 + shift, top + 4, eye)


def draw_wraith(cell, facing, frame):
    cloak, hood, glow, lamp = (40, 44, 70), (24, 26, 44), (160, 250, 240), (250, 200, 80)
    lift = frame % 2
    for y in range(3 - lift, 21 - lift):
        half = min(6, 2 + (y - 3 + lift) // 2)
        cell.rect(8 - half, y, 2 * half, 1, cloak)
    cell.rect(5, 3 - lift, 6, 5, hood)
    if facing != "North":
        eyes = {"South": (6, 9), "East": (8, 10), "West": (5, 7)}[facing]
        cell.dot(eyes[0], 5 - lift, glow)
        cell.dot(eyes[1], 5 - lift, glow)
    hand = 12 if facing != "West" else 1
    cell.rect(hand, 12 - lift, 3, 4, lamp)
    cell.dot(hand + 1, 13 - lift, (255, 250, 220))
    for x in range(3, 13, 3):
        cell.dot(x + frame % 2, 21 - lift, cloak)


MONSTERS = {
    "Bat": (MONSTER_CELL, draw_bat, 2, 0.4),
    "Slime": (MONSTER_CELL, draw_slime, 2, 0.8),
    "LanternWraith": (WRAITH_CELL, draw_wraith, 2, 1.0),
}


def monster(name):
    (w, h), draw, frames_per_facing, duration = MONSTERS[name]
    sheet = base.Sheet(w * frames_per_facing, h * len(FACINGS))
    animations = {}
    for row, facing in enumerate(FACINGS):
        frames = []
        for frame in range(frames_per_facing):
            x, y = frame * w, row * h
            draw(sheet.cell(x, y, w, h), facing, frame)
            frames.append({"cellFrame": base.rect(x, y, w, h)})
        key = "walk" + facing
        animations[key] = {"objectID": key, "duration": duration, "parts": [{"objectID": "body", "frames": frames}]}
    return sheet, base.sprite(name + ".png", base.rect(0, 0, w, h), (w // 2, h - 8), animations)


# --- things --------------------------------------------------------------------------------

def draw_lever(cell, on):
    cell.rect(3, 11, 10, 4, (90, 84, 96))
    cell.rect(4, 12, 8, 2, (60, 56, 66))
    if on:
        cell.rect(9, 4, 2, 8, (150, 110, 60))
        cell.rect(9, 3, 3, 3, (60, 200, 90))
    else:
        cell.rect(5, 4, 2, 8, (150, 110, 60))
        cell.rect(4, 3, 3, 3, (220, 70, 60))


def draw_herb(cell, glint):
    stem, leaf = (60, 120, 50), (110, 200, 90)
    cell.rect(7, 7, 2, 8, stem)
    for x, y in ((4, 8), (10, 9), (5, 11), (9, 5)):
        cell.rect(x, y, 3, 2, leaf)
    cell.dot(8, 4 if glint else 6, (255, 255, 220))


def draw_crystal(cell, glint):
    shade, light = (70, 160, 200), (170, 230, 250)
    for y in range(3, 14):
        half = min(y - 2, 14 - y, 4)
        cell.rect(8 - half, y, 2 * half, 1, shade)
    cell.rect(7, 5, 1, 7, light)
    cell.dot(10 if glint else 6, 4 if glint else 8, (255, 255, 255))


# name: (drawer, states); the first state is the look the thing has when placed.
THINGS = {
    "Lever": (draw_lever, ("off", "on")),
    "Herb": (draw_herb, ("still", "glint")),
    "Crystal": (draw_crystal, ("still", "glint")),
}


def thing(name):
    draw, states = THINGS[name]
    sheet = base.Sheet(16 * len(states), 16)
    cells = []
    for column, state in enumerate(states):
        draw(sheet.cell(column * 16, 0, 16, 16), column == 1)
        cells.append({"cellFrame": base.rect(column * 16, 0, 16, 16)})
    if name == "Lever":
        animations = {state: base.single(state, cells[i]["cellFrame"]) for i, state in enumerate(states)}
        look = base.single("walk", cells[0]["cellFrame"])
    else:
        look = {"objectID": "walk", "duration": 1.2, "parts": [{"objectID": "body", "frames": cells}]}
        animations = {}
    animations["walk"] = look
    animations["walkSouth"] = dict(look, objectID="walkSouth")
    return sheet, base.sprite(name + ".png", base.rect(0, 0, 16, 16), (8, 8), animations)


def main():
    for name in sorted(PEOPLE):
        base.save(name, *person(name))
    for name in sorted(MONSTERS):
        base.save(name, *monster(name))
    for name in sorted(THINGS):
        base.save(name, *thing(name))


if __name__ == "__main__":
    main()
