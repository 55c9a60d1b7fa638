#!/usr/bin/env python3
"""Writes the application's controller and keyboard resources:

  resources/engine/KeyBindings.plist        "%d" of an SDL key symbol -> the key code it presses
  resources/engine/GameController.ini       SDL game-controller mappings of our own, one a line
  resources/engine/ControllerPS4<name>.png  the glyph set "ControllerPS4", with the default set's names

Key codes are the user interface's (the Apple keyboard numbering, see make_input_tables.py):
every key of its conversion table that SDL has gets a binding, so a key's binding and its
text or description always agree. "v" (9) is the game's second-screen toggle.

SDL 2.26 drops the last field of a mapping line that does not end in a comma, so every line
ends in one. Output depends only on these scripts: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_controller_resources.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_input_tables import (BUTTONS, DESCRIBED, PRINTABLE, CAP_SHADE, OUTLINE, WHITE,  # noqa: E402
                               controller_glyph, disc, draw_mask, draw_text, rounded_box,
                               text_width)
from content_kit import output_folder, write_lines, write_plist, write_png  # noqa: E402


def scancode_key(scancode):
    """SDL's key symbol for a key without a character: its scan code with bit 30 set."""
    return scancode | (1 << 30)


# SDL key symbols of the described keys (scan codes are the USB usage numbers SDL uses).
# Fn has no SDL key; the right Command key presses Command like the left one.
NAMED_SYMBOLS = {
    0x24: 13, 0x30: 9, 0x31: 32, 0x33: 8, 0x35: 27, 0x75: 127,
    0x37: scancode_key(227), 0x38: scancode_key(225), 0x39: scancode_key(57), 0x3A: scancode_key(226),
    0x3B: scancode_key(224), 0x3C: scancode_key(229), 0x3D: scancode_key(230), 0x3E: scancode_key(228),
    0x4C: scancode_key(88), 0x73: scancode_key(74), 0x74: scancode_key(75), 0x77: scancode_key(77),
    0x79: scancode_key(78), 0x7C: scancode_key(79), 0x7B: scancode_key(80), 0x7D: scancode_key(81),
    0x7E: scancode_key(82),
}
EXTRA_SYMBOLS = {scancode_key(231): 0x37}
# F1 to F12 are SDL scan codes 58 to 69.
FUNCTION_KEYS = {'F%d' % n: scancode_key(57 + n) for n in range(1, 13)}


def key_bindings():
    bindings = {}
    for code, (text, _) in PRINTABLE.items():
        # A character key's SDL symbol is its unshifted character.
        bindings['%d' % ord(text)] = code
    for code, name in DESCRIBED.items():
        symbol = FUNCTION_KEYS.get(name, NAMED_SYMBOLS.get(code))
        if symbol is not None:
            bindings['%d' % symbol] = code
    for symbol, code in EXTRA_SYMBOLS.items():
        bindings['%d' % symbol] = code
    return bindings


# Our own pads. An SDL GUID: bus, name checksum (0: any name), vendor, product, version, each a
# little-endian 16-bit number followed by padding, then driver and information bytes. Version 0
# matches every version of the pad.
RETRO_PAD_LAYOUT = ('a:b1,b:b0,x:b3,y:b2,back:b8,start:b9,leftshoulder:b4,rightshoulder:b5,'
                    'dpup:-a1,dpdown:+a1,dpleft:-a0,dpright:+a0,')


def guid(bus, vendor, product, version=0):
    def word(value):
        return '%02x%02x0000' % (value & 0xFF, value >> 8)
    return '%02x%02x0000' % (bus & 0xFF, bus >> 8) + word(vendor) + word(product) + word(version)


GAME_CONTROLLER_INI = [
    '# Game-controller mappings of Kolvex, added at start before any device is opened.',
    '# One SDL mapping a line: GUID,name,fields; every line ends in a comma. Empty lines and',
    '# lines beginning with "#" are skipped.',
    '',
    '# The Kolvex retro pad (pid.codes 1209:4b56): a four-button pad whose cross is an axis pair.',
    guid(0x03, 0x1209, 0x4B56) + ',Kolvex Retro Pad,' + RETRO_PAD_LAYOUT,
    guid(0x05, 0x1209, 0x4B56) + ',Kolvex Retro Pad (Bluetooth),' + RETRO_PAD_LAYOUT,
]

# The PS4 glyphs: dark face buttons with their shapes, and PS4 names on the small buttons. The
# buttons are named by their place as the game controller layer names them: A below (the cross),
# B right (the circle), Y above (the triangle), X left (the square).
FACE = (40, 40, 48, 255)
SHAPES = {
    'ButtonA': ((110, 150, 230, 255), ["#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.",
                                       "#.....#"]),
    'ButtonB': ((230, 90, 100, 255), ["..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.",
                                      "..###.."]),
    'ButtonY': ((90, 200, 170, 255), ["...#...", "...#...", "..#.#..", "..#.#..", ".#...#.", ".#...#.",
                                      "#######"]),
    'ButtonX': ((230, 140, 200, 255), ["#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#",
                                       "#######"]),
}
PS4_LABELS = {'ButtonSelect': 'Share', 'ButtonStart': 'Options'}


def ps4_glyph(name):
    if name in SHAPES:
        colour, mask = SHAPES[name]
        picture = disc(16, FACE)
        draw_mask(picture, mask, 4, 4, colour)
        return picture
    if name in PS4_LABELS:
        label = PS4_LABELS[name]
        width = text_width(label) + 8
        picture = rounded_box(width, 16, CAP_SHADE, OUTLINE)
        draw_text(picture, label, 4, 3, WHITE)
        return picture
    return controller_glyph(name)


def main():
    root = output_folder()
    write_plist(os.path.join(root, 'KeyBindings.plist'), key_bindings(), plain=True)
    write_lines(os.path.join(root, 'GameController.ini'), GAME_CONTROLLER_INI)
    for name in [glyph for _, glyph in BUTTONS.values()] + ['Unknown']:
        write_png(os.path.join(root, 'ControllerPS4%s.png' % name), ps4_glyph(name))


if __name__ == '__main__':
    main()
