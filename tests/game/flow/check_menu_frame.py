#!/usr/bin/env python3
"""Checks the process test's last frame and saved settings: the title screen drawn at scale 2
in a 480 x 320 window, and the settings defaults written to the (cloud-kept) settings file.

  check_menu_frame.py FRAME.png CLOUD_FOLDER
Exits 0 when every check holds, else 1 with the failures listed."""
import plistlib
import struct
import sys
import zlib


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA PNG, any row filters."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour == 6, 'not 8-bit RGBA'
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride, rows, previous = width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        previous = line
    return width, height, rows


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
