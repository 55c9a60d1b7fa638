#!/usr/bin/env python3
"""Writes what the save screens show, into resources/:

  OverscanAdjustment.kinterface  the overscan screen (240 x 160, following the window): a frame
                                 of orange guides along the four edges ("topGuide",
                                 "bottomGuide", "leftGuide", "rightGuide") and the instructions
                                 ("instructionsLabel") in the middle
  HarloSaveSlot.png, PelkinsSaveSlot.png, TobricSaveSlot.png, BlockmereSaveSlot.png,
  EmptySaveSlot.png              the save-slot icons (24 x 24): each chapter's hero's colours
                                 on a plate; the empty slot an outline
  ContinueGame.kinterface        the continue screen (240 x 160): "backgroundView" (the 1024 x 1024
                                 "ContinueGameBackground.png"), "blinder", "headerView" with
                                 "instructionsLabel", the panels "startView" ("startButton"),
                                 "saveMenuView" ("continueGameButton", "newGameButton",
                                 "loadGameButton", "crossSaveButton", "joinGameButton") and
                                 "storyTableView", and "backButton"
  StoryCell.kinterface           one chapter row (40 high): "nameLabel" over "storyLabel"
  ContinueGameBackground.png     1024 x 1024: two by two of a 512 x 512 tile of stars that
                                 repeats without a seam

Nothing here is random, so every run writes the same bytes.
Run from anywhere: python3 scripts/make_save_screens_content.py [output folder]
"""
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pixel_font import write_png  # noqa: E402
from screen_layout import fitted  # noqa: E402

WIDTH, HEIGHT = 240, 160
# The star field's side: two of its tiles (see star_field).
STARS = 1024
CLEAR = (0, 0, 0, 0)
WHITE = (1, 1, 1, 1)
GUIDE = (0.976, 0.686, 0.078, 1.0)
FONT = 'Pixel'
FONT_SIZE = 8.0
FLEXIBLE_SIZE = 0x02 | 0x10
LEFT, RIGHT, TOP, BOTTOM = 0x01, 0x04, 0x08, 0x20
ICON = 24


def colour(rgba):
    return dict(zip(('r', 'g', 'b', 'a'), (float(v) for v in rgba)))


def view(cls, object_id, frame, background=CLEAR, subviews=None, **extra):
    x, y, w, h = frame
    entry = {'class': cls, 'objectID': object_id, 'origin': {'x': float(x), 'y': float(y)},
             'size': {'width': float(w), 'height': float(h)}, 'backgroundColor': colour(background)}
    if subviews:
        entry['subviews'] = subviews
    entry.update(extra)
    return entry


def overscan_interface():
    guides = [
        view('KUView', 'topGuide', (0, 0, WIDTH, 2), GUIDE, autoresizingMask=0x02 | BOTTOM),
        view('KUView', 'bottomGuide', (0, HEIGHT - 2, WIDTH, 2), GUIDE, autoresizingMask=0x02 | TOP),
        view('KUView', 'leftGuide', (0, 0, 2, HEIGHT), GUIDE, autoresizingMask=0x10 | RIGHT),
        view('KUView', 'rightGuide', (WIDTH - 2, 0, 2, HEIGHT), GUIDE, autoresizingMask=0x10 | LEFT),
        view('KULabel', 'instructionsLabel', (8, HEIGHT // 2 - 12, WIDTH - 16, 24), text=(
            'Arrows: fit the frame. Confirm: done.'),
            font=FONT, fontSize=FONT_SIZE, textColor=colour(WHITE), textAlignment=1,
            autoresizingMask=0x02 | TOP | BOTTOM),
    ]
    return {'view': view('KUView', 'overscanAdjustmentView', (0, 0, WIDTH, HEIGHT), (0, 0, 0, 1.0),
                         guides, autoresizingMask=FLEXIBLE_SIZE)}


def icon(body, trim):
    """A round-cornered plate with a figure: head, then a body in the hero's colour."""
    pixels = [[CLEAR] * ICON for _ in range(ICON)]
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


def button(object_id, frame, title, **extra):
    return view('KUButton', object_id, frame, font=FONT, fontSize=FONT_SIZE, stateTitles={'Normal': title},
                stateBackgroundImages={'Normal': 'AppButtonNormal.png', 'Selected': 'AppButtonSelected.png',
                                       'Highlighted': 'AppButtonSelected.png'}, **extra)


def label(object_id, frame, text='', **extra):
    return view('KULabel', object_id, frame, text=text, font=FONT, fontSize=FONT_SIZE, textColor=colour(WHITE),
                **extra)


def continue_interface():
    panel = (0.05, 0.05, 0.2, 1.0)
    rows = [('continueGameButton', 'Continue'), ('newGameButton', 'New Game'), ('loadGameButton', 'Load Game'),
            ('crossSaveButton', 'Load from %s'), ('joinGameButton', 'Join Game')]
    return {'view': view('KUView', 'continueGameView', (0, 0, WIDTH, HEIGHT), (0, 0, 0, 1), [
        # The screen drifts the field from the top-left corner itself: it keeps its place
        # when the screen takes another shape.
        view('KUImageView', 'backgroundView', (0, 0, STARS, STARS), imageName='ContinueGameBackground.png',
             autoresizingMask=0),
        view('KUView', 'blinder', (0, 0, WIDTH, HEIGHT), (0, 0, 0, 1), alpha=0.0, userInputEnabled=False),
        view('KUView', 'headerView', (0, 0, WIDTH, 20), panel, [
            label('instructionsLabel', (4, 6, WIDTH - 8, 10), 'Choose', textAlignment=1),
        ], alpha=0.0),
        view('KUView', 'startView', (60, 60, 120, 40), panel, [
            button('startButton', (10, 8, 100, 24), 'Start'),
        ], alpha=0.0),
        view('KUView', 'saveMenuView', (60, 30, 120, 150), panel,
             [button(object_id, (0, 30 * n, 120, 30), title) for n, (object_id, title) in enumerate(rows)],
             alpha=0.0),
        view('KUTableView', 'storyTableView', (20, 24, 200, 120), panel, alpha=0.0),
        button('backButton', (4, HEIGHT - 24, 48, 20), 'Back', alpha=0.0),
    ], autoresizingMask=FLEXIBLE_SIZE)}


def story_cell():
    return {'view': view('KUView', 'storyCell', (0, 0, 200, 40), CLEAR, [
        view('KUView', 'selectedBackgroundView', (0, 0, 200, 40), (0.976, 0.686, 0.078, 0.5)),
        label('nameLabel', (6, 6, 188, 12)),
        label('storyLabel', (6, 22, 188, 12)),
    ])}


def star_field():
    """Two star tiles across and two down: the screen drifts the field by up to one tile (512)
    before it wraps, so a single tile would leave a growing black band at the right and the
    bottom; with four, any screen up to 512 points wide and high stays covered."""
    tile = star_tile()
    return [row + row for row in tile + tile]


def star_tile():
    """Dark blue with a fixed scatter of stars; 512 x 512 so the scroll wraps without a seam."""
    size = 512
    pixels = [[(12, 16, 40, 255)] * size for _ in range(size)]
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
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'resources')
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, 'OverscanAdjustment.kinterface'), 'wb') as f:
        f.write(plistlib.dumps(overscan_interface(), fmt=plistlib.FMT_XML, sort_keys=True))
    for name, made in (('ContinueGame.kinterface', fitted(continue_interface)()), ('StoryCell.kinterface', story_cell())):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(plistlib.dumps(made, fmt=plistlib.FMT_XML, sort_keys=True))
    write_png(os.path.join(out, 'ContinueGameBackground.png'), STARS, STARS, star_field())
    for name, (body, trim) in SLOT_ICONS.items():
        write_png(os.path.join(out, name), ICON, ICON, icon(body, trim))


if __name__ == '__main__':
    main()
