#!/usr/bin/env python3
"""Writes the frame the main loop draws around the two screens of the portrait layout:

  resources/engine/ScreenBorder.png    48 x 48: a 16-pixel frame around a clear middle, stretched over
                                each screen (16 pixels of each side stay whole)
  resources/engine/ScreenDivider.png   320 x 24: the bar between the two screens, centred

The border is a dark bronze rim with rounded corners, a light inner edge and a soft shadow into
the screen; its middle and the outer half of the frame's width stay clear, so a screen shows
through all but the rim. The divider is the same bronze with a groove and three studs.
The output depends on nothing but this file: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_screen_frame_content.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import CLEAR, output_folder, picture, write_png  # noqa: E402

SHADE = (0, 0, 0, 255)
RIM = (110, 74, 38, 255)
RIM_LIGHT = (196, 150, 84, 255)
RIM_DARK = (52, 34, 18, 255)

FRAME = 16
BORDER_SIZE = 3 * FRAME
CORNER_RADIUS = 8.0
RIM_WIDTH = 4

DIVIDER_WIDTH = 320
DIVIDER_HEIGHT = 24


def distance_into_frame(x, y):
    """How far a pixel lies inside the rounded outer edge (negative: outside it)."""
    size = BORDER_SIZE
    cx = min(max(x + 0.5, CORNER_RADIUS), size - CORNER_RADIUS)
    cy = min(max(y + 0.5, CORNER_RADIUS), size - CORNER_RADIUS)
    dx, dy = x + 0.5 - cx, y + 0.5 - cy
    if dx == 0 and dy == 0:
        return min(x + 0.5, y + 0.5, size - x - 0.5, size - y - 0.5)
    return CORNER_RADIUS - (dx * dx + dy * dy) ** 0.5


def border_pixel(x, y):
    depth = distance_into_frame(x, y)
    if depth < 0:
        # The rounded-off corner shows the black around the screens.
        return SHADE
    if depth < 1:
        return RIM_DARK
    if depth < RIM_WIDTH - 1:
        return RIM
    if depth < RIM_WIDTH:
        return RIM_LIGHT
    if depth < RIM_WIDTH + 4:
        # A shadow fading into the screen over four pixels.
        alpha = int(round(160 * (RIM_WIDTH + 4 - depth) / 4.0))
        return (0, 0, 0, alpha)
    return CLEAR


def border():
    return picture(BORDER_SIZE, BORDER_SIZE, border_pixel)


def divider_pixel(x, y):
    if y in (0, DIVIDER_HEIGHT - 1):
        return RIM_DARK
    if y == 1:
        return RIM_LIGHT
    for centre in (DIVIDER_WIDTH // 2 - 40, DIVIDER_WIDTH // 2, DIVIDER_WIDTH // 2 + 40):
        dx, dy = x + 0.5 - centre, y + 0.5 - DIVIDER_HEIGHT / 2.0
        d = (dx * dx + dy * dy) ** 0.5
        if d < 5:
            return RIM_LIGHT if dx + dy < -2 else RIM_DARK if d > 4 else RIM
    if y in (11, 12):
        return RIM_DARK if y == 11 else RIM_LIGHT
    return RIM


def divider():
    return picture(DIVIDER_WIDTH, DIVIDER_HEIGHT, divider_pixel)


def main():
    output = output_folder()
    for name, rows in (('ScreenBorder.png', border()), ('ScreenDivider.png', divider())):
        write_png(os.path.join(output, name), rows)


if __name__ == '__main__':
    main()
