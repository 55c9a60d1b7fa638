#!/usr/bin/env python3
"""Writes the sprites of the demo's people into resources/, with their ".ksprite" descriptions
(version 2): each a figure of its own, told apart at a glance by hair, headwear and clothes.

  Mira        Harlo's companion: long copper hair, a teal tunic
  Elder       the village elder: bald with a white fringe and beard, a purple robe, a staff
  Tomas       a farmer: a green cap, a brown smock, blue trousers
  Merchant    the travelling trader: a brown hat, a moustache, a gold coat, a pack on his back
  Hetty       a villager: a blue headscarf, a rose dress
  Innkeeper   black hair, a moustache, a white apron over a maroon shirt
  Shopkeeper  ginger hair and beard, a green apron over a cream shirt
  Priest      a cream hood and robe with a gold stole
  Villager    the villager who strolls through the village once: a straw hat, a green smock

Every person has the hero's cells (16 x 24), anchor and animations: "walk" and "run" in the
four facings, four frames each, "walkSouth" first; so any of them can walk a map, follow the
hero as a companion or stand in the status menu. The looks are kept in the table below; other
scripts draw their own people with `figure`. Deterministic: run twice, same bytes.
Run from anywhere: python3 scripts/make_people_sprites.py
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sprite_content as base  # noqa: E402

OUTLINE, EYES = base.OUTLINE, base.EYES
SKIN = (236, 194, 156)

# A look: hair style ("short", "long", "bun", "bald", "cap", "hat", "scarf", "hood") and
# colour, headwear colour ("hat"), garment ("tunic", "apron", "dress", "robe") in "top" and
# "shade" with a "trim" (belt, apron, sash or stole), legs and boots; optional "beard",
# "moustache", "staff" and "pack" colours, and "sleeves" for arms covered to the hand.
PEOPLE = {
    "Mira": {"style": "long", "hair": (178, 66, 34), "garment": "tunic", "top": (40, 146, 134),
             "shade": (24, 100, 92), "trim": (232, 200, 90), "legs": (64, 52, 74), "boots": (84, 52, 40)},
    "Elder": {"style": "bald", "hair": (232, 232, 238), "beard": (232, 232, 238), "garment": "robe",
              "top": (112, 60, 142), "shade": (78, 40, 104), "trim": (204, 172, 64), "legs": (78, 40, 104),
              "boots": (60, 44, 40), "staff": (150, 104, 52), "sleeves": True, "skin": (222, 180, 144)},
    "Tomas": {"style": "cap", "hair": (214, 164, 64), "hat": (60, 128, 60), "garment": "tunic",
              "top": (150, 102, 60), "shade": (110, 72, 40), "trim": (84, 60, 40), "legs": (70, 92, 140),
              "boots": (70, 50, 30), "skin": (220, 170, 120)},
    "Merchant": {"style": "hat", "hair": (40, 40, 48), "hat": (116, 76, 46), "moustache": (40, 40, 48),
                 "garment": "tunic", "top": (214, 160, 40), "shade": (160, 116, 30), "trim": (130, 40, 40),
                 "legs": (80, 70, 60), "boots": (50, 36, 24), "pack": (134, 92, 52), "sleeves": True,
                 "skin": (210, 160, 120)},
    "Hetty": {"style": "scarf", "hair": (96, 54, 30), "hat": (92, 150, 212), "garment": "dress",
              "top": (204, 90, 124), "shade": (150, 58, 90), "trim": (250, 240, 226), "legs": (236, 194, 156),
              "boots": (110, 60, 40), "sleeves": True},
    "Innkeeper": {"style": "short", "hair": (30, 28, 32), "moustache": (30, 28, 32), "garment": "apron",
                  "top": (142, 48, 50), "shade": (100, 30, 32), "trim": (242, 238, 226), "legs": (64, 54, 52),
                  "boots": (46, 34, 26), "skin": (230, 176, 136)},
    "Shopkeeper": {"style": "short", "hair": (204, 112, 44), "beard": (204, 112, 44), "garment": "apron",
                   "top": (224, 214, 184), "shade": (180, 170, 140), "trim": (72, 134, 82), "legs": (90, 74, 60),
                   "boots": (56, 40, 28)},
    "Priest": {"style": "hood", "hair": (120, 90, 60), "hat": (236, 232, 214), "garment": "robe",
               "top": (236, 232, 214), "shade": (188, 182, 164), "trim": (222, 180, 60), "legs": (188, 182, 164),
               "boots": (110, 84, 60), "sleeves": True},
    "Villager": {"style": "hat", "hair": (112, 72, 40), "hat": (226, 198, 110), "garment": "tunic",
                 "top": (108, 142, 58), "shade": (78, 104, 38), "trim": (94, 62, 32), "legs": (124, 104, 72),
                 "boots": (70, 50, 30)},
}


def stride_of(frame, running):
    """How far the legs swing: frames 0 and 2 stand, 1 and 3 stride to either side."""
    return (0, 1, 0, -1)[frame] * (2 if running else 1)


# --- head ----------------------------------------------------------------------------------

def head(cell, facing, top, look):
    cell.rect(4, top, 8, 8, OUTLINE)
    cell.rect(5, top + 1, 6, 6, look.get("skin", SKIN))
    if facing != "North":
        for x in {"South": (6, 9), "East": (9,), "West": (6,)}[facing]:
            cell.dot(x, top + 4, EYES)


def short_hair(cell, facing, top, colour):
    cell.rect(5, top + 1, 6, 2, colour)
    side = {"North": (5, 6, 6), "East": (5, 2, 5), "West": (9, 2, 5)}.get(facing)
    if side:
        cell.rect(side[0], top + 1, side[1], side[2], colour)


def long_hair(cell, facing, top, colour):
    short_hair(cell, facing, top, colour)
    if facing == "South":
        cell.rect(3, top + 1, 2, 9, colour)
        cell.rect(11, top + 1, 2, 9, colour)
    elif facing == "North":
        cell.rect(4, top + 1, 8, 11, colour)
    else:
        cell.rect(3 if facing == "East" else 9, top + 1, 4, 10, colour)


def bun(cell, facing, top, colour):
    short_hair(cell, facing, top, colour)
    cell.rect(6, top - 2, 4, 2, colour)
    cell.dot(7, top - 2, OUTLINE)


def bald(cell, facing, top, colour):
    """A fringe of hair round the back of the head, none on top."""
    if facing == "North":
        cell.rect(5, top + 3, 6, 3, colour)
    elif facing == "South":
        cell.rect(5, top + 3, 1, 2, colour)
        cell.rect(10, top + 3, 1, 2, colour)
    else:
        cell.rect(5 if facing == "East" else 9, top + 3, 2, 2, colour)


def cap(cell, facing, top, look):
    short_hair(cell, facing, top, look["hair"])
    cell.rect(4, top, 8, 2, look["hat"])
    visor = {"South": (5, top + 2, 6), "East": (11, top + 1, 2), "West": (3, top + 1, 2)}.get(facing)
    if visor:
        cell.rect(visor[0], visor[1], visor[2], 1, shaded(look["hat"]))


def hat(cell, facing, top, look):
    """A crown above the head and a brim wider than it."""
    short_hair(cell, facing, top, look["hair"])
    cell.rect(5, top - 2, 6, 3, look["hat"])
    cell.rect(5, top, 6, 1, look["trim"])
    cell.rect(2, top + 1, 12, 1, shaded(look["hat"]))


def scarf(cell, facing, top, look):
    colour = look["hat"]
    cell.rect(4, top - 1, 8, 4, colour)
    if facing == "North":
        cell.rect(4, top - 1, 8, 8, colour)
        cell.rect(7, top + 7, 2, 3, shaded(colour))
    elif facing == "South":
        cell.rect(4, top + 3, 1, 4, colour)
        cell.rect(11, top + 3, 1, 4, colour)
        cell.rect(7, top + 7, 2, 1, shaded(colour))
    else:
        cell.rect(4 if facing == "East" else 9, top + 3, 3, 4, colour)


def hood(cell, facing, top, look):
    """A hood over head and shoulders with the face in an opening."""
    cell.rect(3, top - 1, 10, 10, OUTLINE)
    cell.rect(4, top, 8, 9, look["hat"])
    opening = {"South": (5, 6), "East": (7, 4), "West": (5, 4)}.get(facing)
    if opening:
        cell.rect(opening[0], top + 2, opening[1], 5, look.get("skin", SKIN))
        cell.rect(opening[0], top + 2, opening[1], 1, look["hair"])
        for x in {"South": (6, 9), "East": (9,), "West": (6,)}[facing]:
            cell.dot(x, top + 4, EYES)


HAIR = {"short": short_hair, "long": long_hair, "bun": bun, "bald": bald}
HEADWEAR = {"cap": cap, "hat": hat, "scarf": scarf, "hood": hood}


def face_hair(cell, facing, top, look):
    if facing == "North":
        return
    if "beard" in look:
        x, w = {"South": (5, 6), "East": (7, 4), "West": (5, 4)}[facing]
        cell.rect(x, top + 5, w, 3, look["beard"])
        cell.rect(x + 1, top + 8, w - 2, 1, look["beard"])
    if "moustache" in look:
        x, w = {"South": (6, 4), "East": (9, 2), "West": (5, 2)}[facing]
        cell.rect(x, top + 5, w, 1, look["moustache"])


def shaded(colour):
    return tuple(c * 3 // 4 for c in colour)


# --- body ----------------------------------------------------------------------------------

def legs(cell, facing, legs_top, stride, lift, look):
    """The hero's legs and boots, in the look's colours."""
    if facing in ("South", "North"):
        left, right = legs_top + max(0, stride), legs_top + max(0, -stride)
        cell.rect(5, left, 2, 5 - max(0, stride), look["legs"])
        cell.rect(9, right, 2, 5 - max(0, -stride), look["legs"])
        cell.rect(5, 22 - lift, 2, 1, look["boots"])
        cell.rect(9, 22 - lift, 2, 1, look["boots"])
    else:
        ahead = 1 if facing == "East" else -1
        cell.rect(7 + ahead * stride, legs_top, 2, 5, look["legs"])
        cell.rect(7 - ahead * stride, legs_top, 2, 5, look["legs"])
        cell.rect(7 + ahead * stride, 22 - lift, 2 + (1 if stride else 0), 1, look["boots"])


def feet(cell, facing, stride, lift, look):
    """Only the boots under a robe, stepping out by turns."""
    if facing in ("South", "North"):
        cell.rect(5, 22 - lift - max(0, stride), 2, 1, look["boots"])
        cell.rect(9, 22 - lift - max(0, -stride), 2, 1, look["boots"])
    else:
        ahead = 1 if facing == "East" else -1
        cell.rect(7 + ahead * stride, 22 - lift, 3, 1, look["boots"])


def widening(cell, first, last, step, colour, hem):
    """Rows first..last, three pixels either side of the middle and one more every `step`
    rows, outlined at the sides."""
    for y in range(first, last + 1):
        half = 3 + (y - first) // step
        cell.rect(8 - half - 1, y, 2 * half + 2, 1, OUTLINE)
        cell.rect(8 - half, y, 2 * half, 1, hem if y == last else colour)


def torso(cell, facing, body, look):
    cell.rect(4, body, 8, 7, OUTLINE)
    cell.rect(5, body, 6, 6, look["top"])
    garment = look["garment"]
    if garment == "dress":
        cell.rect(5, body + 3, 6, 1, look["trim"])
        widening(cell, body + 4, body + 9, 2, look["top"], look["shade"])
    elif garment == "robe":
        widening(cell, body + 5, body + 11, 3, look["top"], look["shade"])
        if facing == "South":
            cell.rect(6, body, 1, 10, look["trim"])
            cell.rect(9, body, 1, 10, look["trim"])
        elif facing != "North":
            cell.rect(8 if facing == "East" else 7, body, 1, 10, look["trim"])
    else:
        cell.rect(5, body + 4, 6, 1, look["trim"] if garment == "tunic" else look["shade"])
        if garment == "apron":
            apron(cell, facing, body, look["trim"])


def apron(cell, facing, body, colour):
    where = {"South": (6, 4), "East": (9, 2), "West": (5, 2)}.get(facing)
    if where:
        cell.rect(where[0], body + 1, where[1], 7, colour)
    else:
        cell.rect(5, body + 4, 6, 1, colour)


def arms(cell, facing, body, stride, look):
    """The hero's arms, swinging against the legs; in sleeves with only the hands bare."""
    skin = look.get("skin", SKIN)
    swing = -stride if facing in ("South", "North") else 0
    for x, drop in ((3, max(0, swing)), (12, max(0, -swing))):
        cell.rect(x, body + 1 + drop, 1, 4, look["top"] if look.get("sleeves") else skin)
        cell.dot(x, body + 4 + drop, skin)
    if facing in ("East", "West"):
        front = 12 if facing == "East" else 3
        cell.rect(front, body + 1, 1, 3, look["shade"])
        cell.dot(front, body + 4, skin)


def pack(cell, facing, body, colour):
    if facing == "North":
        cell.rect(4, body - 1, 8, 6, OUTLINE)
        cell.rect(5, body, 6, 4, colour)
    elif facing == "South":
        cell.rect(5, body, 1, 4, shaded(colour))
        cell.rect(10, body, 1, 4, shaded(colour))
    else:
        cell.rect(1 if facing == "East" else 12, body, 3, 5, colour)


def staff(cell, facing, top, lift, colour):
    x = 13 if facing in ("South", "East") else 2
    cell.rect(x, top + 2, 1, 21 - top - lift, colour)
    cell.rect(x - 1, top + 1, 3, 2, shaded(colour))


def draw_person(look):
    """A drawer with the hero's arguments (cell, facing, frame, running) for one look."""
    def draw(cell, facing, frame, running):
        stride = stride_of(frame, running)
        lift = 1 if running and frame % 2 else 0
        top = 2 - lift
        body = top + 8
        if look["garment"] == "robe":
            feet(cell, facing, stride, lift, look)
        else:
            legs(cell, facing, body + 7, stride, lift, look)
        if "pack" in look and facing != "North":
            pack(cell, facing, body, look["pack"])
        torso(cell, facing, body, look)
        arms(cell, facing, body, stride, look)
        if "pack" in look and facing == "North":
            pack(cell, facing, body, look["pack"])
        head(cell, facing, top, look)
        style = look["style"]
        if style in HAIR:
            HAIR[style](cell, facing, top, look["hair"])
        else:
            HEADWEAR[style](cell, facing, top, look)
        face_hair(cell, facing, top, look)
        if "staff" in look:
            staff(cell, facing, top, lift, look["staff"])
    return draw


def figure(name, look):
    """The sheet and description of one person, drawn in the hero's cells."""
    return base.hero(draw_person(look), name + ".png")


def main():
    for name in sorted(PEOPLE):
        base.save(name, *figure(name, PEOPLE[name]))


if __name__ == "__main__":
    main()
