#!/usr/bin/env python3
"""Writes the sprites into resources/: their sheets, drawn here as flat shapes with a few
details, and their ".ksprite" descriptions (version 2):

  Harlo       the hero, 16 x 24 cells: "walk" and "run" in the four facings (four frames each),
              "walkSouth" first; the sheet has one row per facing, walk then run
  Treasure    a chest, 16 x 16: "closed" and "open"
  WoodDoor, IronDoor, JailDoor, SecretDoor, MegaDoor
              doors, 16 x 16, on one sheet "Doors.png" (a row each): "closed" and "open"

Every name is kept in the tables below. Deterministic: run twice, same bytes.
Run from anywhere: python3 scripts/make_sprite_content.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import blank, plist_bytes, png_bytes, write_output  # noqa: E402

FACINGS = ("South", "North", "East", "West")
HERO = "Harlo"
HERO_CELL = (16, 24)
HERO_ANIMATIONS = {"walk": 0.6, "run": 0.4}
TREASURE = "Treasure"
DOORS = ("WoodDoor", "IronDoor", "JailDoor", "SecretDoor", "MegaDoor")
DOOR_SHEET = "Doors"
STATES = ("closed", "open")

OUTLINE = (34, 28, 36)
SKIN = (240, 196, 150)
HAIR = (120, 70, 30)
TUNIC = (52, 96, 180)
TUNIC_DARK = (36, 66, 130)
BELT = (90, 60, 30)
LEGS = (70, 60, 50)
BOOTS = (50, 36, 24)
EYES = (20, 20, 40)


class Sheet:
    """RGBA pixels of a sprite sheet, drawn cell by cell."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = blank(width, height)

    def cell(self, x, y, w, h):
        return Cell(self, x, y, w, h)

    def png(self):
        return png_bytes(self.pixels)


class Cell:
    def __init__(self, sheet, x, y, w, h):
        self.sheet, self.x, self.y, self.w, self.h = sheet, x, y, w, h

    def dot(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.sheet.pixels[self.y + y][self.x + x] = colour + (255,) if len(colour) == 3 else colour

    def rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.dot(xx, yy, colour)

    def frame(self, x, y, w, h, colour):
        self.rect(x, y, w, 1, colour)
        self.rect(x, y + h - 1, w, 1, colour)
        self.rect(x, y, 1, h, colour)
        self.rect(x + w - 1, y, 1, h, colour)


# --- the hero ------------------------------------------------------------------------------

def draw_hero(cell, facing, frame, running):
    """A figure with head, hair, tunic, belt, arms and legs; the legs (and when running the
    arms) swing with the frame: 0 and 2 stand, 1 and 3 stride to either side."""
    stride = (0, 1, 0, -1)[frame] * (2 if running else 1)
    lift = 1 if running and frame % 2 else 0
    top = 2 - lift
    # Head and hair.
    cell.rect(4, top, 8, 8, OUTLINE)
    cell.rect(5, top + 1, 6, 6, SKIN)
    cell.rect(5, top + 1, 6, 2, HAIR)
    if facing == "North":
        cell.rect(5, top + 1, 6, 6, HAIR)
    elif facing == "South":
        cell.dot(6, top + 4, EYES)
        cell.dot(9, top + 4, EYES)
    elif facing == "East":
        cell.rect(5, top + 1, 2, 5, HAIR)
        cell.dot(9, top + 4, EYES)
    else:
        cell.rect(9, top + 1, 2, 5, HAIR)
        cell.dot(6, top + 4, EYES)
    # Body.
    body = top + 8
    cell.rect(4, body, 8, 7, OUTLINE)
    cell.rect(5, body, 6, 6, TUNIC)
    cell.rect(5, body + 4, 6, 1, BELT)
    # Arms, swinging against the legs.
    swing = -stride if facing in ("South", "North") else 0
    cell.rect(3, body + 1 + max(0, swing), 1, 4, SKIN)
    cell.rect(12, body + 1 + max(0, -swing), 1, 4, SKIN)
    if facing in ("East", "West"):
        front = 12 if facing == "East" else 3
        cell.rect(front, body + 1, 1, 4, TUNIC_DARK)
    # Legs and boots.
    legs = body + 7
    if facing in ("South", "North"):
        left, right = legs + max(0, stride), legs + max(0, -stride)
        cell.rect(5, left, 2, 5 - max(0, stride), LEGS)
        cell.rect(9, right, 2, 5 - max(0, -stride), LEGS)
        cell.rect(5, 22 - lift, 2, 1, BOOTS)
        cell.rect(9, 22 - lift, 2, 1, BOOTS)
    else:
        ahead = 1 if facing == "East" else -1
        cell.rect(7 + ahead * stride, legs, 2, 5, LEGS)
        cell.rect(7 - ahead * stride, legs, 2, 5, LEGS)
        cell.rect(7 + ahead * stride, 22 - lift, 2 + (1 if stride else 0), 1, BOOTS)


def hero(draw=draw_hero, texture=HERO + ".png"):
    """The hero's sheet and description; another figure drawn by `draw` (the hero's arguments)
    in the same cells gets the same animations, so it can stand wherever the hero does."""
    w, h = HERO_CELL
    names = list(HERO_ANIMATIONS)
    sheet = Sheet(w * 4 * len(names), h * len(FACINGS))
    animations = {}
    for row, facing in enumerate(FACINGS):
        for block, name in enumerate(names):
            frames = []
            for frame in range(4):
                x, y = (block * 4 + frame) * w, row * h
                draw(sheet.cell(x, y, w, h), facing, frame, name == "run")
                frames.append({"cellFrame": rect(x, y, w, h)})
            key = name + facing
            animations[key] = {"objectID": key, "duration": HERO_ANIMATIONS[name],
                               "parts": [{"objectID": "body", "frames": frames}]}
    return sheet, sprite(texture, rect(0, 0, w, h), (8, 16), animations)


# --- the chest and the doors ---------------------------------------------------------------

WOOD = (140, 90, 44)
WOOD_DARK = (96, 58, 26)
GOLD = (236, 196, 60)
DARK = (24, 18, 24)


def draw_chest(cell, opened):
    cell.rect(1, 6, 14, 9, OUTLINE)
    cell.rect(2, 7, 12, 7, WOOD)
    cell.rect(2, 10, 12, 1, WOOD_DARK)
    if opened:
        cell.rect(1, 1, 14, 6, OUTLINE)
        cell.rect(2, 2, 12, 4, WOOD_DARK)
        cell.rect(2, 6, 12, 2, DARK)
        for x in (3, 6, 9, 12):
            cell.dot(x, 7, GOLD)
    else:
        cell.rect(1, 3, 14, 4, OUTLINE)
        cell.rect(2, 4, 12, 2, WOOD)
        cell.rect(7, 6, 2, 3, GOLD)


def draw_door(cell, kind, opened):
    frame_colour = {"WoodDoor": WOOD_DARK, "IronDoor": (80, 84, 92), "JailDoor": (60, 60, 66),
                    "SecretDoor": (96, 96, 104), "MegaDoor": (110, 40, 130)}[kind]
    cell.rect(0, 0, 16, 16, frame_colour)
    cell.rect(2, 2, 12, 14, DARK)
    if opened:
        return
    if kind == "WoodDoor":
        cell.rect(2, 2, 12, 14, WOOD)
        for x in (5, 8, 11):
            cell.rect(x, 2, 1, 14, WOOD_DARK)
        cell.dot(11, 9, GOLD)
    elif kind == "IronDoor":
        cell.rect(2, 2, 12, 14, (150, 156, 166))
        for x, y in ((3, 3), (12, 3), (3, 14), (12, 14), (7, 8), (8, 8)):
            cell.dot(x, y, (90, 94, 102))
    elif kind == "JailDoor":
        for x in (3, 6, 9, 12):
            cell.rect(x, 2, 1, 14, (170, 170, 178))
        cell.rect(2, 5, 12, 1, (170, 170, 178))
    elif kind == "SecretDoor":
        cell.rect(0, 0, 16, 16, (120, 120, 128))
        for y in (3, 7, 11, 15):
            cell.rect(0, y, 16, 1, (90, 90, 98))
        for y, x in ((0, 5), (4, 10), (8, 3), (12, 12)):
            cell.rect(x, y, 1, 3, (90, 90, 98))
    else:
        cell.rect(2, 2, 12, 14, (170, 60, 190))
        cell.rect(7, 4, 2, 10, GOLD)
        cell.rect(4, 8, 8, 2, GOLD)


def chest():
    sheet = Sheet(32, 16)
    animations = {}
    for column, state in enumerate(STATES):
        draw_chest(sheet.cell(column * 16, 0, 16, 16), state == "open")
        animations[state] = single(state, rect(column * 16, 0, 16, 16))
    return sheet, sprite(TREASURE + ".png", rect(0, 0, 16, 16), (8, 8), animations)


def doors():
    sheet = Sheet(32, 16 * len(DOORS))
    descriptions = {}
    for row, kind in enumerate(DOORS):
        animations = {}
        for column, state in enumerate(STATES):
            draw_door(sheet.cell(column * 16, row * 16, 16, 16), kind, state == "open")
            animations[state] = single(state, rect(column * 16, row * 16, 16, 16))
        descriptions[kind] = sprite(DOOR_SHEET + ".png", rect(0, row * 16, 16, 16), (8, 8), animations)
    return sheet, descriptions


# --- descriptions --------------------------------------------------------------------------

def rect(x, y, w, h):
    return {"x": float(x), "y": float(y), "width": float(w), "height": float(h)}


def single(name, cell_frame):
    return {"objectID": name, "duration": 1.0, "parts": [{"objectID": "body", "frames": [{"cellFrame": cell_frame}]}]}


def sprite(texture, cell_frame, anchor, animations):
    return {"version": 2, "sprite": {"textureName": texture, "cellFrame": cell_frame,
                                     "anchorPoint": {"x": float(anchor[0]), "y": float(anchor[1])},
                                     "animations": animations}}


def save(name, sheet, description):
    """The sprite's sheet as name.png and its description as name.ksprite, in the output folder."""
    write_output(name + ".png", sheet.png())
    write_output(name + ".ksprite", plist_bytes(description))


def main():
    save(HERO, *hero())
    save(TREASURE, *chest())
    sheet, descriptions = doors()
    write_output(DOOR_SHEET + ".png", sheet.png())
    for kind, description in descriptions.items():
        write_output(kind + ".ksprite", plist_bytes(description))


if __name__ == "__main__":
    main()
