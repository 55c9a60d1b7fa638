#!/usr/bin/env python3
"""Writes the pictures of the closing credits:

  resources/game/CreditsLogo.png       the title image the credits show
  resources/game/PetMe64-8.kfi/.png    the credits' font: the engine's pixel glyphs under the name
                                  the credits ask for

The text, resources/game/credits.txt (one line a row, "@img CreditsLogo.png" shows the image, blank
lines space the sections), is edited by hand. The image is a plain RGBA PNG, so two runs give
the same bytes. Run from anywhere: python3 scripts/make_credits_content.py
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pixel_font  # noqa: E402
from content_kit import blank, output_folder, write_png  # noqa: E402

FONT = 'PetMe64'
LOGO_NAME = 'CreditsLogo.png'
LOGO_SIZE = (96, 40)

NIGHT = (16, 20, 48, 255)
FRAME = (249, 175, 20, 255)
GLOW = (255, 236, 150, 255)
METAL = (150, 150, 170, 255)


def lantern_logo(width, height):
    """A framed night panel with a lantern in the middle: a handle, a metal cap and base, and a
    glowing body."""
    pixels = blank(width, height)

    def put(x, y, colour):
        pixels[y][x] = colour

    centre = width // 2
    for y in range(height):
        for x in range(width):
            edge = min(x, y, width - 1 - x, height - 1 - y)
            put(x, y, FRAME if edge < 2 else NIGHT)
    for y in range(5, 10):
        for x in range(centre - 4, centre + 4):
            if y == 5 or x in (centre - 4, centre + 3):
                put(x, y, METAL)
    for y in range(10, 32):
        half = 8 if 12 <= y < 30 else 10
        for x in range(centre - half, centre + half):
            metal = y < 12 or y >= 30 or x in (centre - half, centre + half - 1)
            put(x, y, METAL if metal else GLOW)
    return pixels


def main():
    root = output_folder()
    write_png(os.path.join(root, LOGO_NAME), lantern_logo(*LOGO_SIZE))
    make_pixel_font.write_named_font(root, FONT)


if __name__ == '__main__':
    main()
