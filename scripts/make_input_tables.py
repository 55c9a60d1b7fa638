#!/usr/bin/env python3
"""Writes the input resources of the user interface:

  resources/engine/KUResponderDefaultActionKeyMappings.plist  action name -> key codes (keyboard and controller 0)
  resources/engine/KUKeyCodeConversion.plist                  "0x%02X" key code -> "text" {"none", "shift"} / "description"
  resources/engine/Keyboard_<name>.png                        a key cap for every keyboard key of the default table
  resources/engine/Controller<button>.png                     a glyph for every controller button, and "Unknown"

Keyboard codes follow the Apple virtual key numbering; a controller button is 0x100000 plus its
number. Glyphs are drawn with the engine's pixel font at 1x, so they read at the game's size.
The output depends on nothing but this file and make_pixel_font.py: running it twice gives the
same bytes. Run from anywhere: python3 scripts/make_input_tables.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import blank, output_folder, write_plist, write_png  # noqa: E402
from make_pixel_font import GLYPHS  # noqa: E402

CONTROLLER = 0x100000

# Printable keys: code -> (text without modifier, text with shift).
PRINTABLE = {
    0x00: ('a', 'A'), 0x01: ('s', 'S'), 0x02: ('d', 'D'), 0x03: ('f', 'F'), 0x04: ('h', 'H'),
    0x05: ('g', 'G'), 0x06: ('z', 'Z'), 0x07: ('x', 'X'), 0x08: ('c', 'C'), 0x09: ('v', 'V'),
    0x0B: ('b', 'B'), 0x0C: ('q', 'Q'), 0x0D: ('w', 'W'), 0x0E: ('e', 'E'), 0x0F: ('r', 'R'),
    0x10: ('y', 'Y'), 0x11: ('t', 'T'), 0x12: ('1', '!'), 0x13: ('2', '@'), 0x14: ('3', '#'),
    0x15: ('4', '$'), 0x16: ('6', '^'), 0x17: ('5', '%'), 0x18: ('=', '+'), 0x19: ('9', '('),
    0x1A: ('7', '&'), 0x1B: ('-', '_'), 0x1C: ('8', '*'), 0x1D: ('0', ')'), 0x1E: (']', '}'),
    0x1F: ('o', 'O'), 0x20: ('u', 'U'), 0x21: ('[', '{'), 0x22: ('i', 'I'), 0x23: ('p', 'P'),
    0x25: ('l', 'L'), 0x26: ('j', 'J'), 0x27: ("'", '"'), 0x28: ('k', 'K'), 0x29: (';', ':'),
    0x2A: ('\\', '|'), 0x2B: (',', '<'), 0x2C: ('/', '?'), 0x2D: ('n', 'N'), 0x2E: ('m', 'M'),
    0x2F: ('.', '>'), 0x32: ('`', '~'),
}

# Keys shown by name. The space bar also types, so it has both.
DESCRIBED = {
    0x24: 'Return', 0x30: 'Tab', 0x31: 'Space', 0x33: 'Delete', 0x35: 'Escape', 0x37: 'Command',
    0x38: 'Shift', 0x39: 'Caps Lock', 0x3A: 'Option', 0x3B: 'Control', 0x3C: 'Right Shift',
    0x3D: 'Right Option', 0x3E: 'Right Control', 0x3F: 'Fn', 0x4C: 'Enter', 0x60: 'F5', 0x61: 'F6',
    0x62: 'F7', 0x63: 'F3', 0x64: 'F8', 0x65: 'F9', 0x67: 'F11', 0x6D: 'F10', 0x6F: 'F12',
    0x73: 'Home', 0x74: 'Page Up', 0x75: 'Forward Delete', 0x76: 'F4', 0x77: 'End', 0x78: 'F2',
    0x79: 'Page Down', 0x7A: 'F1', 0x7B: 'Left Arrow', 0x7C: 'Right Arrow', 0x7D: 'Down Arrow',
    0x7E: 'Up Arrow',
}

# Controller buttons: number -> (description, glyph name), named as SDL's game controllers name the
# face buttons by place: A below, B right, X left, Y above.
BUTTONS = {
    0x00: ('A Button', 'ButtonA'), 0x01: ('B Button', 'ButtonB'), 0x02: ('Y Button', 'ButtonY'),
    0x03: ('X Button', 'ButtonX'), 0x08: ('L1', 'ButtonL1'), 0x09: ('R1', 'ButtonR1'),
    0x0A: ('L2', 'ButtonL2'), 0x0B: ('R2', 'ButtonR2'), 0x0C: ('L3', 'ButtonL3'), 0x0D: ('R3', 'ButtonR3'),
    0x0E: ('Select', 'ButtonSelect'), 0x0F: ('Start', 'ButtonStart'), 0x20: ('D-Pad Left', 'DPadLeft'),
    0x21: ('D-Pad Right', 'DPadRight'), 0x22: ('D-Pad Down', 'DPadDown'), 0x23: ('D-Pad Up', 'DPadUp'),
}

# Each action on the keyboard and on controller 0.
DEFAULT_MAPPINGS = {
    'up': [0x7E, CONTROLLER + 0x23],
    'down': [0x7D, CONTROLLER + 0x22],
    'left': [0x7B, CONTROLLER + 0x20],
    'right': [0x7C, CONTROLLER + 0x21],
    'positive': [0x24, 0x31, 0x06, CONTROLLER + 0x01],
    'negative': [0x35, 0x07, CONTROLLER + 0x00],
    'home': [0x73, CONTROLLER + 0x0E],
    'tab': [0x30, CONTROLLER + 0x09],
    'run': [0x38, CONTROLLER + 0x02],
    'menu': [0x2E, CONTROLLER + 0x0F],
}


def key_name(code):
    return '0x%02X' % code


def conversion_table():
    table = {}
    for code, (none, shift) in PRINTABLE.items():
        table[key_name(code)] = {'text': {'none': none, 'shift': shift}}
    for code, name in DESCRIBED.items():
        table[key_name(code)] = {'description': name}
    table[key_name(0x31)]['text'] = {'none': '&space;', 'shift': '&space;'}
    for number, (description, _) in BUTTONS.items():
        table[key_name(CONTROLLER + number)] = {'description': description}
    return table


def keyboard_glyph_name(code):
    """The description the engine builds for a key, as its glyph file names it."""
    if code in DESCRIBED:
        text = DESCRIBED[code]
    else:
        text = PRINTABLE[code][0]
    return 'Keyboard_%s.png' % (text[0].upper() + text[1:]).replace(' ', '_')


# Drawing. A picture is a list of rows of RGBA tuples.
OUTLINE = (24, 20, 37, 255)
CAP = (230, 226, 214, 255)
CAP_SHADE = (160, 154, 140, 255)
INK = (24, 20, 37, 255)
WHITE = (255, 255, 255, 255)
PRESSED = (200, 56, 56, 255)

ARROWS = {
    'up': ["...#...", "..###..", ".#####.", "#######", "..###..", "..###..", "..###.."],
}
ARROWS['down'] = ARROWS['up'][::-1]
ARROWS['left'] = [''.join(row[i] for row in ARROWS['up']) for i in range(7)]
ARROWS['right'] = [row[::-1] for row in ARROWS['left']]


def text_width(text):
    return len(text) * 6 - 1


def draw_text(picture, text, left, top, colour):
    for index, char in enumerate(text):
        rows = GLYPHS[char].split('|')
        for y, row in enumerate(rows):
            for x, cell in enumerate(row):
                if cell == '#':
                    picture[top + y][left + index * 6 + x] = colour


def draw_mask(picture, mask, left, top, colour):
    for y, row in enumerate(mask):
        for x, cell in enumerate(row):
            if cell == '#':
                picture[top + y][left + x] = colour


def rounded_box(width, height, fill, shade):
    """A box with a one-pixel outline, cut corners and a darker bottom edge."""
    picture = blank(width, height)
    for y in range(height):
        for x in range(width):
            corner = (x in (0, width - 1)) and (y in (0, height - 1))
            if corner:
                continue
            edge = x in (0, width - 1) or y in (0, height - 1)
            picture[y][x] = OUTLINE if edge else (shade if y >= height - 3 else fill)
    return picture


def disc(size, fill):
    picture = blank(size, size)
    centre = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d <= size / 2.0 - 0.5:
                picture[y][x] = OUTLINE if d > size / 2.0 - 1.5 else fill
    return picture


KEY_LABELS = {'Escape': 'Esc', 'Return': 'Return'}
KEY_ARROWS = {'Up Arrow': 'up', 'Down Arrow': 'down', 'Left Arrow': 'left', 'Right Arrow': 'right'}


def key_cap(code):
    name = DESCRIBED.get(code)
    if name in KEY_ARROWS:
        picture = rounded_box(16, 16, CAP, CAP_SHADE)
        draw_mask(picture, ARROWS[KEY_ARROWS[name]], 4, 3, INK)
        return picture
    label = KEY_LABELS.get(name, name) if name else PRINTABLE[code][1]
    width = max(16, text_width(label) + 8)
    picture = rounded_box(width, 16, CAP, CAP_SHADE)
    draw_text(picture, label, (width - text_width(label)) // 2, 3, INK)
    return picture


FACE_COLOURS = {
    'ButtonA': (56, 168, 72, 255), 'ButtonB': (200, 56, 56, 255),
    'ButtonX': (56, 96, 200, 255), 'ButtonY': (216, 184, 40, 255),
}
BUTTON_LABELS = {
    'ButtonL1': 'L1', 'ButtonR1': 'R1', 'ButtonL2': 'L2', 'ButtonR2': 'R2', 'ButtonL3': 'L3',
    'ButtonR3': 'R3', 'ButtonSelect': 'Sel', 'ButtonStart': 'Start',
}


def dpad(direction):
    """A cross, outlined where it meets the outside, with the pressed arm in red."""
    def inside(x, y):
        return 0 <= x < 16 and 0 <= y < 16 and ((5 <= x <= 10) or (5 <= y <= 10))
    arms = {'up': (6, 1, 9, 4), 'down': (6, 11, 9, 14), 'left': (1, 6, 4, 9), 'right': (11, 6, 14, 9)}
    left, top, right, bottom = arms[direction]
    picture = blank(16, 16)
    for y in range(16):
        for x in range(16):
            if not inside(x, y):
                continue
            edge = not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            pressed = left <= x <= right and top <= y <= bottom
            picture[y][x] = OUTLINE if edge else (PRESSED if pressed else CAP)
    return picture


def controller_glyph(name):
    if name in FACE_COLOURS:
        picture = disc(16, FACE_COLOURS[name])
        draw_text(picture, name[-1], 6, 4, WHITE)
        return picture
    if name.startswith('DPad'):
        return dpad(name[4:].lower())
    if name == 'Unknown':
        picture = disc(16, CAP_SHADE)
        draw_text(picture, '?', 6, 4, INK)
        return picture
    label = BUTTON_LABELS[name]
    width = max(16, text_width(label) + 8)
    picture = rounded_box(width, 16, CAP_SHADE, OUTLINE)
    draw_text(picture, label, (width - text_width(label)) // 2, 3, WHITE)
    return picture


def main():
    root = output_folder()
    write_plist(os.path.join(root, 'KUResponderDefaultActionKeyMappings.plist'), DEFAULT_MAPPINGS, plain=True)
    write_plist(os.path.join(root, 'KUKeyCodeConversion.plist'), conversion_table(), plain=True)
    keyboard = sorted({code for codes in DEFAULT_MAPPINGS.values() for code in codes if code < CONTROLLER})
    for code in keyboard:
        write_png(os.path.join(root, keyboard_glyph_name(code)), key_cap(code))
    for name in [glyph for _, glyph in BUTTONS.values()] + ['Unknown']:
        write_png(os.path.join(root, 'Controller%s.png' % name), controller_glyph(name))


if __name__ == '__main__':
    main()
