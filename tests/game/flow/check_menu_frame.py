#!/usr/bin/env python3
"""Checks the process test's last frame and saved settings: the title screen drawn at scale 2
in a 480 x 320 window, and the settings defaults written to the (cloud-kept) settings file.

  check_menu_frame.py FRAME.png CLOUD_FOLDER
Exits 0 when every check holds, else 1 with the failures listed."""
import os
import plistlib
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import content_kit  # noqa: E402  the PNG reader the content generators use


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA PNG, any row filters."""
    rows = content_kit.read_png(path)
    return len(rows[0]) if rows else 0, len(rows), rows


def near(pixel, rgb, tolerance=3):
    return all(abs(p - q) <= tolerance for p, q in zip(pixel[:3], rgb))


# The logo's 16-bit letters are gold; the 8-bit logo's are a deeper yellow. Where the first gold
# pixel of the letters' top row lies says which logo the title shows: the game's own, its V at
# logical (48, 30), or, on one title in 256 (the title screen's roll of rand's low byte), "Rundel",
# narrower and centred, its R at logical (49, 30). Pixels left of the letters may hold the glow.
LOGO_GOLD = (255, 236, 120)
LOGO_ROW_FROM = 80
LOGOS = {96: 'Vaelmoor', 98: 'Rundel'}


def logo_shown(rows):
    """The logo's name, or None when the letters' top row starts with neither logo's first letter."""
    row = rows[60]
    first = next((x for x in range(LOGO_ROW_FROM, 200) if near(row[x], LOGO_GOLD)), None)
    return LOGOS.get(first)


def frame_failures(frame):
    failures = []
    width, height, rows = read_png(frame)
    if (width, height) != (480, 320):
        return ['frame is %d x %d' % (width, height)]
    # The button holds the focus, so it shows its highlighted image: a gold frame.
    edge = (249, 175, 20)
    plate = (72, 96, 180)
    white = (255, 255, 255)
    checks = [
        # The button's frame: logical x 72 to 167 at y 112, each point 2 x 2 pixels.
        ((144, 224), edge, True), ((145, 225), edge, True), ((335, 224), edge, True),
        ((143, 224), edge, False), ((336, 224), edge, False),
        # "NEW GAME": the N's first column, logical (97, 116), beside the plate.
        ((194, 232), white, True), ((195, 233), white, True), ((192, 232), plate, True),
    ]
    for (x, y), rgb, wanted in checks:
        pixel = rows[y][x]
        if near(pixel, rgb) != wanted:
            failures.append('pixel (%d, %d) is %s, %s %s' % (x, y, pixel, 'wanted' if wanted else 'not', rgb))
    if logo_shown(rows) is None:
        failures.append('no 16-bit logo where either logo begins: row 60 from x %d is %s'
                        % (LOGO_ROW_FROM, rows[60][LOGO_ROW_FROM:LOGO_ROW_FROM + 20]))
    return failures


def settings_failures(cloud):
    failures = []
    try:
        with open(cloud + '/Settings.plist', 'rb') as f:
            entry = plistlib.load(f)
        saved = plistlib.loads(entry['data'])
        for key, value in (('letterDuration', 0.05), ('visibleMonstersEnabled', True), ('useFullScreen', True),
                           ('16BitEnabled', True), ('orchestralMusicEnabled', True)):
            if key not in saved or abs(saved[key] - value) > 1e-6:
                failures.append('settings %s = %r' % (key, saved.get(key)))
    except (OSError, KeyError, plistlib.InvalidFileException) as error:
        failures.append('settings not saved: %s' % error)
    return failures


def check(frame, cloud):
    """Every failure of the frame and the saved settings; empty when the title is as it should be."""
    return frame_failures(frame) + settings_failures(cloud)


def main():
    failures = check(sys.argv[1], sys.argv[2])
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
