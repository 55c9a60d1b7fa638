#!/usr/bin/env python3
"""Draws the user interface's own small images into resources/:

  KUScrollViewHorizontalBar.png  16 x 6, a thin translucent bar with rounded ends
  KUScrollViewVerticalBar.png    6 x 16, the same bar upright
  KUTextField{Normal,Highlighted,Selected}.png
                                 16 x 16 white boxes with a grey, orange or blue frame
  KUAlertViewBackground.png      24 x 24, the alert's dark opaque box with a light frame (what
                                 lies behind is dimmed round it, never read through it)
  KUAlertViewButton{Normal,Highlighted,Selected}.png
                                 24 x 24 rounded buttons: slate, lighter slate, dark red
  KUNavigationBar.png            8 x 40, the navigation bar, stretched sideways
  KUNavigationBarBackButton*.png 64 x 40, the back button, plain and touched
  KUPopoverBorder.png            32 x 32, the popover panel: a 10-point frame around a pale
                                 middle that only tints with the backdrop, so that the menus'
                                 black text reads over any screen (the insets are 10 a side)
  KUPopoverShadow.png            64 x 64, a soft shadow fading over its 24-point edges
  KUPopoverArrow*.png            24 x 12 (up, down) and 12 x 24 (left, right), the tip on the
                                 edge that points at the anchor
  KUMenu.png                     16 x 16, the background of a menu laid out in a row
  KUMenuItemChecked.png          16 x 16, a bold dark green check mark, outlined in white
  KUMenuItemUnchecked.png        16 x 16, nothing to show: clear

The bars are stretched between their 4-point end caps, so only the caps carry shape; the
boxes are drawn for stretch insets of 4 (text fields) and 8 (alert parts), so only their
rounded corners and frames carry shape.
Run from anywhere: python3 scripts/make_ui_images.py (same bytes every run).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import CLEAR, blank, output_folder, picture, write_png  # noqa: E402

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


NAVIGATION_BAR = (40, 60, 110, 255)
NAVIGATION_BAR_EDGE = (20, 30, 60, 255)
BACK_BUTTON = (70, 96, 160, 255)
BACK_BUTTON_TOUCHED = (120, 150, 220, 255)
PANEL_FRAME = (236, 236, 240, 255)
PANEL_OUTLINE = (60, 60, 70, 255)
# Mostly opaque: the blurred screen behind only tints it, and black text stays readable even
# over the game's dark screens.
PANEL_MIDDLE = (244, 244, 248, 216)
PANEL_INSET = 10
SHADOW_SIZE = 64
SHADOW_INSET = 24
SHADOW_ALPHA = 96
CHECK_MARK = (20, 110, 40, 255)
CHECK_EDGE = (255, 255, 255, 255)


def navigation_bar():
    """Flat blue with a darker last row, so the bar's lower edge shows."""
    return [[NAVIGATION_BAR_EDGE if y == 39 else NAVIGATION_BAR for _ in range(8)] for y in range(40)]


def back_button(fill):
    """A box whose left side narrows to a point, like a step back."""
    rows = []
    for y in range(40):
        row = []
        for x in range(64):
            taper = abs(y - 19.5) // 2  # 0 in the middle, 9 at the top and bottom rows
            if y < 4 or y > 35 or x < 2 + taper or x > 61:
                row.append(CLEAR)
            elif x < 4 + taper or x > 59 or y < 6 or y > 33:
                row.append(NAVIGATION_BAR_EDGE)
            else:
                row.append(fill)
        rows.append(row)
    return rows


BOXES = [
    ('KUTextFieldNormal.png', 16, 3, (120, 120, 128, 255), 1, (236, 236, 240, 255), (255, 255, 255, 255)),
    ('KUTextFieldHighlighted.png', 16, 3, (249, 175, 20, 255), 2, (236, 236, 240, 255), (255, 255, 255, 255)),
    ('KUTextFieldSelected.png', 16, 3, (40, 110, 220, 255), 1, (214, 230, 255, 255), (236, 244, 255, 255)),
    ('KUAlertViewBackground.png', 24, 6, (210, 214, 230, 255), 2, (36, 44, 78, 255), (16, 20, 40, 255)),
    ('KUAlertViewButtonNormal.png', 24, 6, (150, 160, 190, 255), 1, (74, 84, 118, 255), (44, 52, 80, 255)),
    ('KUAlertViewButtonHighlighted.png', 24, 6, (230, 234, 250, 255), 2, (112, 126, 172, 255), (72, 84, 126, 255)),
    ('KUAlertViewButtonSelected.png', 24, 6, (230, 150, 140, 255), 2, (130, 50, 48, 255), (84, 28, 28, 255)),
]

def popover_border():
    """The 10-point frame, outlined outside, around a pale middle that lets the backdrop show."""
    size = 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            if edge == 0 and min(x, size - 1 - x) == 0 and min(y, size - 1 - y) == 0:
                row.append(CLEAR)
            elif edge == 0:
                row.append(PANEL_OUTLINE)
            elif edge < PANEL_INSET:
                row.append(PANEL_FRAME)
            else:
                row.append(PANEL_MIDDLE)
        rows.append(row)
    return rows


def popover_shadow():
    """Black whose alpha rises from nothing at the edge to its full value 24 points in."""
    rows = []
    for y in range(SHADOW_SIZE):
        row = []
        for x in range(SHADOW_SIZE):
            edge = min(x, y, SHADOW_SIZE - 1 - x, SHADOW_SIZE - 1 - y)
            row.append((0, 0, 0, SHADOW_ALPHA * min(edge, SHADOW_INSET) // SHADOW_INSET))
        rows.append(row)
    return rows


def arrow_up():
    """A triangle with its tip in the middle of the top row, outlined on its slanted sides."""
    width, height = 24, 12
    rows = []
    for y in range(height):
        half = y + 1  # the triangle widens by one point on each side per row
        row = []
        for x in range(width):
            offset = abs(x - (width - 1) / 2)
            if offset > half:
                row.append(CLEAR)
            elif offset > half - 1.5:
                row.append(PANEL_OUTLINE)
            else:
                row.append(PANEL_FRAME)
        rows.append(row)
    return rows


def turned(rows):
    """The picture turned a quarter clockwise."""
    return [list(column) for column in zip(*rows[::-1])]


def menu_background():
    return [[PANEL_OUTLINE if y in (0, 15) else PANEL_FRAME for _ in range(16)] for y in range(16)]


def check_mark():
    """A tick: a short stroke down to the right, then a long one up to the right, three points
    thick and edged in white, so that it shows on the panel and on a highlighted row."""
    rows = blank(16, 16)
    stroke = [(x, 7 + x - 2) for x in range(2, 7)] + [(x, 11 - (x - 6)) for x in range(6, 14)]
    ink = {(x, y + dy) for x, y in stroke for dy in (0, 1, 2)}
    for x, y in ink:
        for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
            if 0 <= nx < 16 and 0 <= ny < 16 and (nx, ny) not in ink:
                rows[ny][nx] = CHECK_EDGE
    for x, y in ink:
        rows[y][x] = CHECK_MARK
    return rows


def unchecked_mark():
    return blank(16, 16)


PICTURES = {
    'KUNavigationBar.png': navigation_bar,
    'KUNavigationBarBackButtonNormal.png': lambda: back_button(BACK_BUTTON),
    'KUNavigationBarBackButtonHighlighted.png': lambda: back_button(BACK_BUTTON_TOUCHED),
    'KUPopoverBorder.png': popover_border,
    'KUPopoverShadow.png': popover_shadow,
    'KUPopoverArrowUp.png': arrow_up,
    'KUPopoverArrowRight.png': lambda: turned(arrow_up()),
    'KUPopoverArrowDown.png': lambda: turned(turned(arrow_up())),
    'KUPopoverArrowLeft.png': lambda: turned(turned(turned(arrow_up()))),
    'KUMenu.png': menu_background,
    'KUMenuItemChecked.png': check_mark,
    'KUMenuItemUnchecked.png': unchecked_mark,
}


def main():
    out = output_folder()
    for name in sorted(PICTURES):
        write_png(os.path.join(out, name), PICTURES[name]())
    horizontal = picture(BAR_LENGTH, BAR_THICKNESS, lambda x, y: BAR_COLOUR + (bar_alpha(x, y),))
    vertical = picture(BAR_THICKNESS, BAR_LENGTH, lambda x, y: BAR_COLOUR + (bar_alpha(y, x),))
    write_png(os.path.join(out, 'KUScrollViewHorizontalBar.png'), horizontal)
    write_png(os.path.join(out, 'KUScrollViewVerticalBar.png'), vertical)
    for name, size, radius, frame, frame_width, fill_top, fill_bottom in BOXES:
        write_png(os.path.join(out, name), rounded_box(size, radius, frame, frame_width, fill_top, fill_bottom))


if __name__ == '__main__':
    main()
