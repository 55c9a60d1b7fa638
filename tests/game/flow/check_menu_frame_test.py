#!/usr/bin/env python3
"""The title check on frames the game drew at 480 x 320 (tests/fixtures/flow/title): its own logo
and the one title in 256 that shows "Rundel" both pass; the same frames with the logo in the 8-bit
colours, the logo moved, the button's frame gone or the wrong size fail."""
import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'scripts'))
import check_menu_frame  # noqa: E402
import content_kit  # noqa: E402

TITLES = os.path.join(HERE, '..', '..', 'fixtures', 'flow', 'title')
GOLD = check_menu_frame.LOGO_GOLD
EIGHT_BIT = (248, 184, 0, 255)  # Logo_8bit.png's letters


def recoloured(rows, old, new):
    return [[new if check_menu_frame.near(p, old) else p for p in row] for row in rows]


def moved_right(rows, pixels):
    """The logo's band (rows 40 to 100) moved right; what it leaves is the band's left edge."""
    return [row[:1] * pixels + row[:-pixels] if 40 <= y < 100 else row for y, row in enumerate(rows)]


def edge_gone(rows):
    return [[rows[y][143] if 144 <= x <= 145 and 224 <= y <= 225 else p for x, p in enumerate(row)]
            for y, row in enumerate(rows)]


CASES = [
    # (what, fixture, change, expected logo, expected words in a failure or None)
    ("the game's own title", 'vaelmoor-480x320.png', None, 'Vaelmoor', None),
    ("the title that shows Rundel", 'rundel-480x320.png', None, 'Rundel', None),
    ("the game's logo in the 8-bit colours", 'vaelmoor-480x320.png', lambda r: recoloured(r, GOLD, EIGHT_BIT), None,
     'no 16-bit logo'),
    ("Rundel in the 8-bit colours", 'rundel-480x320.png', lambda r: recoloured(r, GOLD, EIGHT_BIT), None,
     'no 16-bit logo'),
    ("the game's logo four pixels right", 'vaelmoor-480x320.png', lambda r: moved_right(r, 4), None,
     'no 16-bit logo'),
    ("Rundel's button without its frame", 'rundel-480x320.png', edge_gone, 'Rundel', 'pixel (144, 224)'),
    ("a frame of the wrong size", 'vaelmoor-480x320.png', lambda r: [row[:320] for row in r[:240]], None,
     'frame is 320 x 240'),
]


def main(work):
    failures = []
    for what, fixture, change, logo, words in CASES:
        rows = content_kit.read_png(os.path.join(TITLES, fixture))
        if change:
            rows = change(rows)
        frame = os.path.join(work, 'frame.png')
        content_kit.write_png(frame, rows)
        found = check_menu_frame.frame_failures(frame)
        shown = check_menu_frame.logo_shown(rows) if len(rows) == 320 else None
        if shown != logo:
            failures.append('%s: logo %r, expected %r' % (what, shown, logo))
        if words is None and found:
            failures.append('%s: refused: %s' % (what, found))
        if words is not None and not any(words in f for f in found):
            failures.append('%s: expected a failure with %r, got %s' % (what, words, found))
    for failure in failures:
        print(failure)
    print('%d cases, %d failed' % (len(CASES), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        sys.exit(main(folder))
