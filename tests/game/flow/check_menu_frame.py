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


def main():
    frame, cloud = sys.argv[1], sys.argv[2]
    failures = []
    width, height, rows = read_png(frame)
    if (width, height) != (480, 320):
        failures.append('frame is %d x %d' % (width, height))
    else:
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
            # The logo's 16-bit letters: the V's top-left pixel, logical (48, 30).
            ((96, 60), (255, 236, 120), True),
        ]
        for (x, y), rgb, wanted in checks:
            pixel = rows[y][x]
            if near(pixel, rgb) != wanted:
                failures.append('pixel (%d, %d) is %s, %s %s' % (x, y, pixel, 'wanted' if wanted else 'not', rgb))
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
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
