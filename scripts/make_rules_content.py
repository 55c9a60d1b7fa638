#!/usr/bin/env python3
"""Writes the text-box images that show the party's health:

  resources/game/TextboxPoison.png, TextboxDanger.png, HeaderPoison.png, HeaderDanger.png,
  resources/game/NextButton{Normal,Poison,Danger}.png, PreviousButton{Normal,Poison,Danger}.png

The rules' data is edited by hand where the game loads it, and no generator writes it:
ItemLibrary.plist, SpellLibrary.plist, Enemy<Name>.plist, Levels.plist, CraftingLibrary.plist,
DefaultSaves.plist, AttractMode.plist and Bestiary.plist in resources/ (docs/ARCHITECTURE.md,
"Content", says what each holds).

The images are plain RGBA PNGs, so two runs give the same bytes.
Run from anywhere: python3 scripts/make_rules_content.py [output folder]
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import blank, output_folder, write_png  # noqa: E402

# The party's health colours of the text box: green while poisoned, red while in danger. The
# fill is opaque, as every panel under text is: the map must not show between the letters.
PALETTES = {
    "Normal": {"fill": (24, 40, 104, 255), "border": (232, 232, 248, 255), "shade": (12, 20, 56, 255)},
    "Poison": {"fill": (22, 84, 34, 255), "border": (196, 240, 120, 255), "shade": (10, 40, 16, 255)},
    "Danger": {"fill": (112, 20, 32, 255), "border": (255, 176, 190, 255), "shade": (56, 8, 16, 255)},
}
TEXTBOX_SIZE = (224, 48)
HEADER_SIZE = (80, 16)
BUTTON_SIZE = (12, 12)


def panel(width, height, palette):
    """A framed panel with cut corners: a 1-pixel border, a shaded inner line and the fill."""
    pixels = blank(width, height)
    for y in range(height):
        for x in range(width):
            edge = min(x, y, width - 1 - x, height - 1 - y)
            corner = min(x, width - 1 - x) + min(y, height - 1 - y)
            if corner < 2:
                continue
            colour = palette["border"] if edge == 0 or corner == 2 else (
                palette["shade"] if edge == 1 else palette["fill"])
            pixels[y][x] = colour
    return pixels


def arrow(width, height, palette, pointing_right):
    """A triangle pointing right (next) or left (previous): filled, with a 1-pixel outline."""
    middle = (height - 1) / 2.0
    inside = set()
    for y in range(height):
        reach = int((middle - abs(y - middle)) * (width - 2) / middle) if middle else 0
        for step in range(reach + 1):
            inside.add((1 + step if pointing_right else width - 2 - step, y))
    pixels = blank(width, height)
    for (x, y) in inside:
        outline = any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        pixels[y][x] = palette["border"] if outline else palette["fill"]
    return pixels


def write_images(root):
    for mood, palette in PALETTES.items():
        for name, pointing_right in (("NextButton", True), ("PreviousButton", False)):
            write_png(os.path.join(root, "%s%s.png" % (name, mood)),
                      arrow(BUTTON_SIZE[0], BUTTON_SIZE[1], palette, pointing_right))
        if mood == "Normal":
            continue  # The plain text box and header belong to the user interface's own images.
        write_png(os.path.join(root, "Textbox%s.png" % mood), panel(TEXTBOX_SIZE[0], TEXTBOX_SIZE[1], palette))
        write_png(os.path.join(root, "Header%s.png" % mood), panel(HEADER_SIZE[0], HEADER_SIZE[1], palette))


def main():
    write_images(output_folder())


if __name__ == '__main__':
    main()
