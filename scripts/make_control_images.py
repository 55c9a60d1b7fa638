#!/usr/bin/env python3
"""Draws the images of the user interface's controls into resources/:

  KUSwitchBackgroundOn.png, KUSwitchBackgroundOff.png    the switch's 28 x 14 track: dark on the
                                                         left, lit on the right, the same in both
                                                         (the nub covers the half that is not the
                                                         state, and a slide keeps the image)
  KUSwitchNub.png, KUSwitchNubHighlighted.png            the switch's nub, plain and touched: a
                                                         square as large as half the track, so
                                                         that no green shows beside it when off
  KUSliderBackground.png                                 the slider's track
  KUSliderNub.png, KUSliderNubHighlighted.png            the slider's nub, plain and touched
  KUProgressBarProgress.png, KUProgressBarTrack.png      the filled and the empty part of a bar
  KUSplitViewHorizontalDivider.png                       the bar between panes side by side
  KUSplitViewVerticalDivider.png                         the bar between stacked panes

Each image has a one-pixel outline and a flat inside, so that a stretched image keeps a crisp
edge through its stretch insets and a test can tell the images apart by their inside colour.
The output depends on nothing but this file and make_pixel_font.py: running it twice gives the
same bytes. Run from anywhere: python3 scripts/make_control_images.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import blank, output_folder, write_png  # noqa: E402
from make_input_tables import OUTLINE, disc  # noqa: E402


def box(width, height, fill):
    """A flat box with a one-pixel outline and cut corners."""
    picture = blank(width, height)
    for y in range(height):
        for x in range(width):
            if x in (0, width - 1) and y in (0, height - 1):
                continue
            edge = x in (0, width - 1) or y in (0, height - 1)
            picture[y][x] = OUTLINE if edge else fill
    return picture


def track(width, height, dark, lit):
    """A box dark in its left half and lit in its right one."""
    picture = box(width, height, lit)
    for row in picture:
        for x in range(1, width // 2):
            if row[x] == lit:
                row[x] = dark
    return picture


# The switch is as large as its track and its nub as high: on, the nub rests on the left and
# leaves the lit half showing; off, it rests on the right and covers the lit half whole (a round
# nub would leave its corners showing, and the switch would read as on either way).
SWITCH_TRACK = lambda: track(28, 14, (96, 96, 108, 255), (64, 176, 88, 255))  # noqa: E731

IMAGES = {
    'KUSwitchBackgroundOn.png': SWITCH_TRACK,
    'KUSwitchBackgroundOff.png': SWITCH_TRACK,
    'KUSwitchNub.png': lambda: box(14, 14, (236, 236, 240, 255)),
    'KUSwitchNubHighlighted.png': lambda: box(14, 14, (176, 208, 255, 255)),
    'KUSliderBackground.png': lambda: box(64, 10, (96, 96, 108, 255)),
    'KUSliderNub.png': lambda: disc(20, (236, 236, 240, 255)),
    'KUSliderNubHighlighted.png': lambda: disc(20, (176, 208, 255, 255)),
    'KUProgressBarProgress.png': lambda: box(64, 12, (64, 176, 88, 255)),
    'KUProgressBarTrack.png': lambda: box(64, 12, (48, 48, 60, 255)),
    'KUSplitViewHorizontalDivider.png': lambda: box(8, 8, (150, 150, 168, 255)),
    'KUSplitViewVerticalDivider.png': lambda: box(8, 8, (168, 150, 150, 255)),
}


def main():
    root = output_folder()
    for name in sorted(IMAGES):
        write_png(os.path.join(root, name), IMAGES[name]())


if __name__ == '__main__':
    main()
