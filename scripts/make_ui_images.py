#!/usr/bin/env python3
"""Draws the user interface's own small images into resources/:

  KUScrollViewHorizontalBar.png  16 x 6, a thin translucent bar with rounded ends
  KUScrollViewVerticalBar.png    6 x 16, the same bar upright

The bars are stretched between their 4-point end caps, so only the caps carry shape.
Run from the repository root: python3 scripts/make_ui_images.py (same bytes every run).
"""
import os

from make_pixel_font import write_png

BAR_LENGTH = 16
BAR_THICKNESS = 6
BAR_COLOUR = (40, 40, 40)
BAR_ALPHA = 160


def bar_alpha(along, across):
    """Alpha at a pixel of a horizontal bar: full inside, corners cut to round the ends."""
    end = min(along, BAR_LENGTH - 1 - along)
    edge = min(across, BAR_THICKNESS - 1 - across)
    if end == 0 and edge == 0:
        return 0
    if end == 0 or edge == 0:
        return BAR_ALPHA // 2
    return BAR_ALPHA


def main():
    out = 'resources'
    horizontal = [[BAR_COLOUR + (bar_alpha(x, y),) for x in range(BAR_LENGTH)] for y in range(BAR_THICKNESS)]
    vertical = [[BAR_COLOUR + (bar_alpha(y, x),) for x in range(BAR_THICKNESS)] for y in range(BAR_LENGTH)]
    write_png(os.path.join(out, 'KUScrollViewHorizontalBar.png'), BAR_LENGTH, BAR_THICKNESS, horizontal)
    write_png(os.path.join(out, 'KUScrollViewVerticalBar.png'), BAR_THICKNESS, BAR_LENGTH, vertical)


if __name__ == '__main__':
    main()
