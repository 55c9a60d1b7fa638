#!/usr/bin/env python3
"""Draws the engine's own pixel font "Pixel" and writes it in both image-font forms:

  resources/Pixel-8.kfi  + Pixel-8.png    metrics as plain text, glyphs at 1x
  resources/Pixel_16.xml + Pixel_16.png   glyph table as XML, glyphs at 2x

Each glyph is 5 columns by 8 rows: rows 0-6 sit on the baseline, row 7 is the descender.
Run from the repository root: python3 scripts/make_pixel_font.py
"""
import os
import struct
import sys
import zlib

GLYPHS = {
    ' ': ".....|.....|.....|.....|.....|.....|.....|.....",
    '!': "..#..|..#..|..#..|..#..|..#..|.....|..#..|.....",
    '"': ".#.#.|.#.#.|.....|.....|.....|.....|.....|.....",
    '#': ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.|.....",
    '$': "..#..|.####|#.#..|.###.|..#.#|####.|..#..|.....",
    '%': "##...|##..#|...#.|..#..|.#...|#..##|...##|.....",
    '&': ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#|.....",
    "'": "..#..|..#..|.....|.....|.....|.....|.....|.....",
    '(': "...#.|..#..|.#...|.#...|.#...|..#..|...#.|.....",
    ')': ".#...|..#..|...#.|...#.|...#.|..#..|.#...|.....",
    '*': ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....|.....",
    '+': ".....|..#..|..#..|#####|..#..|..#..|.....|.....",
    ',': ".....|.....|.....|.....|.....|..#..|..#..|.#...",
    '-': ".....|.....|.....|#####|.....|.....|.....|.....",
    '.': ".....|.....|.....|.....|.....|.....|..#..|.....",
    '/': ".....|....#|...#.|..#..|.#...|#....|.....|.....",
    '0': ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.|.....",
    '1': "..#..|.##..|..#..|..#..|..#..|..#..|.###.|.....",
    '2': ".###.|#...#|....#|...#.|..#..|.#...|#####|.....",
    '3': "#####|...#.|..#..|...#.|....#|#...#|.###.|.....",
    '4': "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|.....",
    '5': "#####|#....|####.|....#|....#|#...#|.###.|.....",
    '6': "..##.|.#...|#....|####.|#...#|#...#|.###.|.....",
    '7': "#####|....#|...#.|..#..|.#...|.#...|.#...|.....",
    '8': ".###.|#...#|#...#|.###.|#...#|#...#|.###.|.....",
    '9': ".###.|#...#|#...#|.####|....#|...#.|.##..|.....",
    ':': ".....|.....|..#..|.....|.....|..#..|.....|.....",
    ';': ".....|.....|..#..|.....|.....|..#..|..#..|.#...",
    '<': "...#.|..#..|.#...|#....|.#...|..#..|...#.|.....",
    '=': ".....|.....|#####|.....|#####|.....|.....|.....",
    '>': ".#...|..#..|...#.|....#|...#.|..#..|.#...|.....",
    '?': ".###.|#...#|....#|...#.|..#..|.....|..#..|.....",
    '@': ".###.|#...#|....#|.##.#|#.#.#|#.#.#|.###.|.....",
    'A': ".###.|#...#|#...#|#####|#...#|#...#|#...#|.....",
    'B': "####.|#...#|#...#|####.|#...#|#...#|####.|.....",
    'C': ".###.|#...#|#....|#....|#....|#...#|.###.|.....",
    'D': "###..|#..#.|#...#|#...#|#...#|#..#.|###..|.....",
    'E': "#####|#....|#....|####.|#....|#....|#####|.....",
    'F': "#####|#....|#....|####.|#....|#....|#....|.....",
    'G': ".###.|#...#|#....|#.###|#...#|#...#|.####|.....",
    'H': "#...#|#...#|#...#|#####|#...#|#...#|#...#|.....",
    'I': ".###.|..#..|..#..|..#..|..#..|..#..|.###.|.....",
    'J': "..###|...#.|...#.|...#.|...#.|#..#.|.##..|.....",
    'K': "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#|.....",
    'L': "#....|#....|#....|#....|#....|#....|#####|.....",
    'M': "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#|.....",
    'N': "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#|.....",
    'O': ".###.|#...#|#...#|#...#|#...#|#...#|.###.|.....",
    'P': "####.|#...#|#...#|####.|#....|#....|#....|.....",
    'Q': ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#|.....",
    'R': "####.|#...#|#...#|####.|#.#..|#..#.|#...#|.....",
    'S': ".####|#....|#....|.###.|....#|....#|####.|.....",
    'T': "#####|..#..|..#..|..#..|..#..|..#..|..#..|.....",
    'U': "#...#|#...#|#...#|#...#|#...#|#...#|.###.|.....",
    'V': "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..|.....",
    'W': "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.|.....",
    'X': "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#|.....",
    'Y': "#...#|#...#|#...#|.#.#.|..#..|..#..|..#..|.....",
    'Z': "#####|....#|...#.|..#..|.#...|#....|#####|.....",
    '[': ".###.|.#...|.#...|.#...|.#...|.#...|.###.|.....",
    '\\': ".....|#....|.#...|..#..|...#.|....#|.....|.....",
    ']': ".###.|...#.|...#.|...#.|...#.|...#.|.###.|.....",
    '^': "..#..|.#.#.|#...#|.....|.....|.....|.....|.....",
    '_': ".....|.....|.....|.....|.....|.....|#####|.....",
    '`': ".#...|..#..|.....|.....|.....|.....|.....|.....",
    'a': ".....|.....|.###.|....#|.####|#...#|.####|.....",
    'b': "#....|#....|####.|#...#|#...#|#...#|####.|.....",
    'c': ".....|.....|.###.|#....|#....|#...#|.###.|.....",
    'd': "....#|....#|.####|#...#|#...#|#...#|.####|.....",
    'e': ".....|.....|.###.|#...#|#####|#....|.###.|.....",
    'f': "..##.|.#..#|.#...|###..|.#...|.#...|.#...|.....",
    'g': ".....|.....|.####|#...#|#...#|.####|....#|.###.",
    'h': "#....|#....|#.##.|##..#|#...#|#...#|#...#|.....",
    'i': "..#..|.....|.##..|..#..|..#..|..#..|.###.|.....",
    'j': "...#.|.....|..##.|...#.|...#.|...#.|#..#.|.##..",
    'k': "#....|#....|#..#.|#.#..|##...|#.#..|#..#.|.....",
    'l': ".##..|..#..|..#..|..#..|..#..|..#..|.###.|.....",
    'm': ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#|.....",
    'n': ".....|.....|#.##.|##..#|#...#|#...#|#...#|.....",
    'o': ".....|.....|.###.|#...#|#...#|#...#|.###.|.....",
    'p': ".....|.....|####.|#...#|#...#|####.|#....|#....",
    'q': ".....|.....|.####|#...#|#...#|.####|....#|....#",
    'r': ".....|.....|#.##.|##..#|#....|#....|#....|.....",
    's': ".....|.....|.####|#....|.###.|....#|####.|.....",
    't': ".#...|.#...|###..|.#...|.#...|.#..#|..##.|.....",
    'u': ".....|.....|#...#|#...#|#...#|#..##|.##.#|.....",
    'v': ".....|.....|#...#|#...#|#...#|.#.#.|..#..|.....",
    'w': ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|.....",
    'x': ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#|.....",
    'y': ".....|.....|#...#|#...#|#...#|.####|....#|.###.",
    'z': ".....|.....|#####|...#.|..#..|.#...|#####|.....",
    '{': "...#.|..#..|..#..|.#...|..#..|..#..|...#.|.....",
    '|': "..#..|..#..|..#..|..#..|..#..|..#..|..#..|.....",
    '}': ".#...|..#..|..#..|...#.|..#..|..#..|.#...|.....",
    '~': ".....|.....|.#...|#.#.#|...#.|.....|.....|.....",
}

CELL = 8            # each glyph gets an 8 x 8 cell on the page, 16 cells a row
PER_ROW = 16
BASELINE = 7        # rows above the baseline; the eighth row is the descender
SPACE_ADVANCE = 4


def rows_of(character):
    rows = GLYPHS[character].split('|')
    assert len(rows) == 8 and all(len(r) == 5 for r in rows), character
    return rows


def bounds(rows):
    """The tight box (left, top, right, bottom; right and bottom exclusive) or None."""
    cells = [(x, y) for y, r in enumerate(rows) for x, c in enumerate(r) if c == '#']
    if not cells:
        return None
    xs = [x for x, _ in cells]
    ys = [y for _, y in cells]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples; written as 8-bit RGBA without filtering."""
    raw = b''.join(b'\x00' + b''.join(struct.pack('4B', *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
                chunk(b'IEND', b''))


def draw_page(scale):
    codes = range(32, 127)
    rows_needed = (len(codes) + PER_ROW - 1) // PER_ROW
    width, height = PER_ROW * CELL * scale, rows_needed * CELL * scale
    clear, ink = (0, 0, 0, 0), (255, 255, 255, 255)
    page = [[clear] * width for _ in range(height)]
    placed = {}
    for n, code in enumerate(codes):
        rows = rows_of(chr(code))
        cell_x, cell_y = (n % PER_ROW) * CELL, (n // PER_ROW) * CELL
        for y, r in enumerate(rows):
            for x, c in enumerate(r):
                if c == '#':
                    for dy in range(scale):
                        for dx in range(scale):
                            page[(cell_y + y) * scale + dy][(cell_x + x) * scale + dx] = ink
        placed[code] = (cell_x, cell_y, bounds(rows))
    return width, height, page, placed


def write_text_metrics(path, placed):
    """Plain-text metrics: "lineHeight,whiteSpaceHeight", then x1,y1,x2,y2,yOffset,advance for 32-126."""
    lines = ['9,8']
    for code in range(32, 127):
        cell_x, cell_y, box = placed[code]
        if box is None:
            lines.append('%d,%d,%d,%d,0,%d' % (cell_x, cell_y, cell_x, cell_y, SPACE_ADVANCE))
            continue
        left, top, right, bottom = box
        lines.append('%d,%d,%d,%d,%d,%d' % (cell_x + left, cell_y + top, cell_x + right, cell_y + bottom, top,
                                            right - left + 1))
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def write_glyph_table(path, placed, scale):
    """XML glyph table; offset_y is measured up from the baseline, as the table's readers expect."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<font pad="%d">' % (2 * scale - 2)]
    for code in range(32, 127):
        cell_x, cell_y, box = placed[code]
        if box is None:
            out.append('  <character unicode="%d" x="%d" y="%d" width="0" height="0" offset_x="0" offset_y="0" '
                       'advance="%d"/>' % (code, cell_x * scale, cell_y * scale, SPACE_ADVANCE * scale))
            continue
        left, top, right, bottom = box
        out.append('  <character unicode="%d" x="%d" y="%d" width="%d" height="%d" offset_x="0" offset_y="%d" '
                   'advance="%d"/>' % (code, (cell_x + left) * scale, (cell_y + top) * scale,
                                       (right - left) * scale, (bottom - top) * scale, (top - BASELINE) * scale,
                                       (right - left + 1) * scale))
    out.append('</font>')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')


def write_named_font(root, name):
    """The glyphs at 1x in the text-metrics form under another font name ("NAME-8")."""
    width, height, page, placed = draw_page(1)
    write_png(os.path.join(root, '%s-8.png' % name), width, height, page)
    write_text_metrics(os.path.join(root, '%s-8.kfi' % name), placed)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    if len(sys.argv) > 1:
        root = sys.argv[1]
    assert sorted(GLYPHS) == [chr(c) for c in range(32, 127)]
    width, height, page, placed = draw_page(1)
    write_png(os.path.join(root, 'Pixel-8.png'), width, height, page)
    write_text_metrics(os.path.join(root, 'Pixel-8.kfi'), placed)
    width, height, page, placed = draw_page(2)
    write_png(os.path.join(root, 'Pixel_16.png'), width, height, page)
    write_glyph_table(os.path.join(root, 'Pixel_16.xml'), placed, 2)


if __name__ == '__main__':
    main()
