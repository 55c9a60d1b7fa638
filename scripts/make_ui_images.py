#!/usr/bin/env python3
"""Draws the user interface's own small images into resources/:

  KUScrollViewHorizontalBar.png  16 x 6, a thin translucent bar with rounded ends
  KUScrollViewVerticalBar.png    6 x 16, the same bar upright
  KUTextField{Normal,Highlighted,Selected}.png
                                 16 x 16 white boxes with a grey, orange or blue frame
  KUAlertViewBackground.png      24 x 24, the alert's dark translucent box with a light frame
  KUAlertViewButton{Normal,Highlighted,Selected}.png
                                 24 x 24 rounded buttons: slate, lighter slate, dark red

The bars are stretched between their 4-point end caps, so only the caps carry shape; the
boxes are drawn for stretch insets of 4 (text fields) and 8 (alert parts), so only their
rounded corners and frames carry shape.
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


def rounded_box(size, radius, frame, frame_width, fill_top, fill_bottom):
    """A size x size box: corners cut at `radius`, a frame, a vertical fill gradient."""
    rows = []
    for y in range(size):
        row = []
        t = y / (size - 1)
        fill = tuple(round(a + (b - a) * t) for a, b in zip(fill_top, fill_bottom))
        for x in range(size):
            dx = max(radius - x, x - (size - 1 - radius), 0)
            dy = max(radius - y, y - (size - 1 - radius), 0)
            outside = dx * dx + dy * dy > radius * radius
            edge = min(x, y, size - 1 - x, size - 1 - y) < frame_width or \
                dx * dx + dy * dy > (radius - frame_width) * (radius - frame_width)
            if outside:
                row.append((0, 0, 0, 0))
            elif edge and (dx > 0 and dy > 0 or min(x, y, size - 1 - x, size - 1 - y) < frame_width):
                row.append(frame)
            else:
                row.append(fill)
        rows.append(row)
    return rows


BOXES = [
    ('KUTextFieldNormal.png', 16, 3, (120, 120, 128, 255), 1, (236, 236, 240, 255), (255, 255, 255, 255)),
    ('KUTextFieldHighlighted.png', 16, 3, (249, 175, 20, 255), 2, (236, 236, 240, 255), (255, 255, 255, 255)),
    ('KUTextFieldSelected.png', 16, 3, (40, 110, 220, 255), 1, (214, 230, 255, 255), (236, 244, 255, 255)),
    ('KUAlertViewBackground.png', 24, 6, (210, 214, 230, 255), 2, (36, 44, 78, 235), (16, 20, 40, 235)),
    ('KUAlertViewButtonNormal.png', 24, 6, (150, 160, 190, 255), 1, (74, 84, 118, 255), (44, 52, 80, 255)),
    ('KUAlertViewButtonHighlighted.png', 24, 6, (230, 234, 250, 255), 2, (112, 126, 172, 255), (72, 84, 126, 255)),
    ('KUAlertViewButtonSelected.png', 24, 6, (230, 150, 140, 255), 2, (130, 50, 48, 255), (84, 28, 28, 255)),
]


def main():
    out = 'resources'
    horizontal = [[BAR_COLOUR + (bar_alpha(x, y),) for x in range(BAR_LENGTH)] for y in range(BAR_THICKNESS)]
    vertical = [[BAR_COLOUR + (bar_alpha(y, x),) for x in range(BAR_THICKNESS)] for y in range(BAR_LENGTH)]
    write_png(os.path.join(out, 'KUScrollViewHorizontalBar.png'), BAR_LENGTH, BAR_THICKNESS, horizontal)
    write_png(os.path.join(out, 'KUScrollViewVerticalBar.png'), BAR_THICKNESS, BAR_LENGTH, vertical)
    for name, size, radius, frame, frame_width, fill_top, fill_bottom in BOXES:
        write_png(os.path.join(out, name), size, size,
                  rounded_box(size, radius, frame, frame_width, fill_top, fill_bottom))


if __name__ == '__main__':
    main()
