#!/usr/bin/env python3
"""Writes what the save screens show, into resources/:

  OverscanAdjustment.kinterface  the overscan screen (240 x 160, following the window): a frame
                                 of orange guides along the four edges ("topGuide",
                                 "bottomGuide", "leftGuide", "rightGuide") and the instructions
                                 ("instructionsLabel") in the middle
  HarloSaveSlot.png, PelkinsSaveSlot.png, TobricSaveSlot.png, BlockmereSaveSlot.png,
  EmptySaveSlot.png              the save-slot icons (24 x 24): each chapter's hero's colours
                                 on a plate; the empty slot an outline
  ContinueGame.kinterface        the continue screen (240 x 160): "backgroundView" (1024 x 1024, two
                                 by two image views of "ContinueGameBackground.png", "starTile1"
                                 to "starTile4"), "blinder", "headerView" with
                                 "instructionsLabel", the panels "startView" ("startButton"),
                                 "saveMenuView" ("continueGameButton", "newGameButton",
                                 "loadGameButton", "crossSaveButton", "joinGameButton") and
                                 "storyTableView", and "backButton"
  StoryCell.kinterface           one chapter row (40 high): "nameLabel" over "storyLabel"
  ContinueGameBackground.png     512 x 512: a tile of stars that repeats without a seam

Nothing here is random, so every run writes the same bytes.
Run from anywhere: python3 scripts/make_save_screens_content.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import CLEAR, blank, output_folder, view, write_plist, write_png  # noqa: E402
from make_app_interfaces import button, label  # noqa: E402
from screen_layout import fitted  # noqa: E402

WIDTH, HEIGHT = 240, 160
# The star field's side: two of its tiles (see star_field).
TILE = 512
STARS = 2 * TILE
GUIDE = (0.976, 0.686, 0.078, 1.0)
FLEXIBLE_SIZE = 0x02 | 0x10
LEFT, RIGHT, TOP, BOTTOM = 0x01, 0x04, 0x08, 0x20
ICON = 24


def overscan_interface():
    guides = [
        view('topGuide', (0, 0, WIDTH, 2), background=GUIDE, autoresizingMask=0x02 | BOTTOM),
        view('bottomGuide', (0, HEIGHT - 2, WIDTH, 2), background=GUIDE, autoresizingMask=0x02 | TOP),
        view('leftGuide', (0, 0, 2, HEIGHT), background=GUIDE, autoresizingMask=0x10 | RIGHT),
        view('rightGuide', (WIDTH - 2, 0, 2, HEIGHT), background=GUIDE, autoresizingMask=0x10 | LEFT),
        label('instructionsLabel', (8, HEIGHT // 2 - 12, WIDTH - 16, 24), 'Arrows: fit the frame. Confirm: done.',
              alignment=1, autoresizingMask=0x02 | TOP | BOTTOM),
    ]
    return {'view': view('overscanAdjustmentView', (0, 0, WIDTH, HEIGHT), background=(0, 0, 0, 1.0),
                         subviews=guides, autoresizingMask=FLEXIBLE_SIZE)}


def icon(body, trim):
    """A round-cornered plate with a figure: head, then a body in the hero's colour."""
    pixels = blank(ICON, ICON)
    for y in range(ICON):
        for x in range(ICON):
            corner = (x in (0, ICON - 1)) and (y in (0, ICON - 1))
            if corner:
                continue
            edge = x in (0, ICON - 1) or y in (0, ICON - 1)
            pixels[y][x] = trim if edge else (24, 32, 72, 255)
    if body is None:
        return pixels
    for y in range(5, 11):
        for x in range(9, 15):
            pixels[y][x] = (236, 196, 160, 255)
    for y in range(11, 21):
        for x in range(7, 17):
            pixels[y][x] = body
    return pixels


def continue_interface():
    panel = (0.05, 0.05, 0.2, 1.0)
    rows = [('continueGameButton', 'Continue'), ('newGameButton', 'New Game'), ('loadGameButton', 'Load Game'),
            ('crossSaveButton', 'Load from %s'), ('joinGameButton', 'Join Game')]
    return {'view': view('continueGameView', (0, 0, WIDTH, HEIGHT), background=(0, 0, 0, 1), subviews=[
        # The screen drifts the field from the top-left corner itself: it keeps its place
        # when the screen takes another shape.
        view('backgroundView', (0, 0, STARS, STARS), subviews=star_field(), autoresizingMask=0),
        view('blinder', (0, 0, WIDTH, HEIGHT), background=(0, 0, 0, 1), alpha=0.0, userInputEnabled=False),
        view('headerView', (0, 0, WIDTH, 20), background=panel, subviews=[
            label('instructionsLabel', (4, 6, WIDTH - 8, 10), 'Choose', alignment=1),
        ], alpha=0.0),
        view('startView', (60, 60, 120, 40), background=panel, subviews=[
            button('startButton', (10, 8, 100, 24), 'Start'),
        ], alpha=0.0),
        view('saveMenuView', (60, 30, 120, 150), background=panel,
             subviews=[button(object_id, (0, 30 * n, 120, 30), title) for n, (object_id, title) in enumerate(rows)],
             alpha=0.0),
        view('storyTableView', (20, 24, 200, 120), cls='KUTableView', background=panel, alpha=0.0),
        button('backButton', (4, HEIGHT - 24, 48, 20), 'Back', alpha=0.0),
    ], autoresizingMask=FLEXIBLE_SIZE)}


def story_cell():
    return {'view': view('storyCell', (0, 0, 200, 40), background=CLEAR, subviews=[
        view('selectedBackgroundView', (0, 0, 200, 40), background=(0.976, 0.686, 0.078, 0.5)),
        label('nameLabel', (6, 6, 188, 12)),
        label('storyLabel', (6, 22, 188, 12)),
    ])}


def star_field():
    """Two star tiles across and two down: the screen drifts the field by up to one tile (512)
    before it wraps, so a single tile would leave a growing black band at the right and the
    bottom; with four, any screen up to 512 points wide and high stays covered. The four views
    share one 512 x 512 picture: a quarter of the memory, and a quarter of the time the driver
    takes to make the texture, of one picture the field's size."""
    return [view('starTile%d' % (n + 1), (TILE * (n % 2), TILE * (n // 2), TILE, TILE), cls='KUImageView',
                 imageName='ContinueGameBackground.png', autoresizingMask=0, userInputEnabled=False)
            for n in range(4)]


def star_tile():
    """Dark blue with a fixed scatter of stars; a tile's side so the scroll wraps without a seam."""
    size = TILE
    pixels = blank(size, size, (12, 16, 40, 255))
    state = 0x2F6B
    for _ in range(600):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x, y = state % size, (state >> 9) % size
        shade = 140 + (state >> 20) % 116
        pixels[y][x] = (shade, shade, min(255, shade + 20), 255)
    return pixels


SLOT_ICONS = {
    'HarloSaveSlot.png': ((48, 120, 200, 255), (249, 175, 20, 255)),
    'PelkinsSaveSlot.png': ((60, 160, 80, 255), (249, 175, 20, 255)),
    'TobricSaveSlot.png': ((180, 60, 48, 255), (249, 175, 20, 255)),
    'BlockmereSaveSlot.png': ((120, 80, 160, 255), (249, 175, 20, 255)),
    'EmptySaveSlot.png': (None, (120, 120, 140, 255)),
}


def main():
    out = output_folder()
    write_plist(os.path.join(out, 'OverscanAdjustment.kinterface'), overscan_interface())
    for name, made in (('ContinueGame.kinterface', fitted(continue_interface)()), ('StoryCell.kinterface', story_cell())):
        write_plist(os.path.join(out, name), made)
    write_png(os.path.join(out, 'ContinueGameBackground.png'), star_tile())
    for name, (body, trim) in SLOT_ICONS.items():
        write_png(os.path.join(out, name), icon(body, trim))


if __name__ == '__main__':
    main()
