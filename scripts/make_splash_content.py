#!/usr/bin/env python3
"""Writes the maker's splash screen, shown first at start-up on the game's logical screen of
240 x 160:

  resources/game/KolvexSplashScreenView.kinterface  root "splashScreenView" (240 x 160, black)
                                         holding "logoImageView", the logo centred (its
                                         margins stretch, so it stays centred whatever size
                                         the window gives the root view); the
                                         animator's "disappear" state hides the logo and
                                         "appear" fades it in over 0.5 s, so the navigation
                                         controller's push fades it in and its pop fades it out
  resources/game/KolvexLogo.png               the logo, 112 x 56 on transparent pixels: a faceted
                                         teal gem over the word KOLVEX in gold block letters
                                         (shaded from light to dark, top to bottom) and a gold
                                         rule under it

The output depends on nothing but this file: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_splash_content.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import blank, image, output_folder, view, write_plist, write_png  # noqa: E402

SCREEN_WIDTH, SCREEN_HEIGHT = 240, 160
LOGO_WIDTH, LOGO_HEIGHT = 112, 56
LETTER_SCALE = 3
LETTER_GAP = 2

# 5 x 7 block letters of the word, '#' inked.
LETTERS = {
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'X': ['#...#', '#...#', '.#.#.', '..#..', '.#.#.', '#...#', '#...#'],
}
WORD = 'KOLVEX'
# Gold from light to dark, one shade per letter row.
GOLD = [(255, 236, 150), (255, 222, 110), (250, 205, 75), (242, 186, 45), (226, 164, 30), (204, 140, 22),
        (178, 116, 16)]
# The gem's four facets: upper left lightest, lower right darkest, and its outline.
FACETS = {'upperLeft': (150, 240, 230), 'upperRight': (70, 200, 200), 'lowerLeft': (40, 160, 170),
          'lowerRight': (20, 110, 130)}
GEM_EDGE = (230, 255, 250)
GEM_RADIUS = 11
GEM_TOP = 1
TEXT_TOP = 28
RULE_TOP = 52
# Left, right, top and bottom margins flexible.
FLEXIBLE_MARGINS = 0x01 | 0x04 | 0x08 | 0x20


def put(page, x, y, rgb):
    if 0 <= x < len(page[0]) and 0 <= y < len(page):
        page[y][x] = rgb + (255,)


def draw_gem(page):
    """A diamond (|dx| + |dy| <= radius) cut into four facets, with a light outline."""
    cx, cy = LOGO_WIDTH // 2, GEM_TOP + GEM_RADIUS
    for dy in range(-GEM_RADIUS, GEM_RADIUS + 1):
        for dx in range(-GEM_RADIUS, GEM_RADIUS + 1):
            distance = abs(dx) + abs(dy)
            if distance > GEM_RADIUS:
                continue
            if distance == GEM_RADIUS:
                rgb = GEM_EDGE
            else:
                vertical = 'upper' if dy < 0 else 'lower'
                horizontal = 'Left' if dx < 0 else 'Right'
                rgb = FACETS[vertical + horizontal]
            put(page, cx + dx, cy + dy, rgb)


def draw_word(page):
    letter_width = 5 * LETTER_SCALE
    total = len(WORD) * letter_width + (len(WORD) - 1) * LETTER_GAP
    left = (LOGO_WIDTH - total) // 2
    for n, letter in enumerate(WORD):
        x0 = left + n * (letter_width + LETTER_GAP)
        for row, line in enumerate(LETTERS[letter]):
            for column, cell in enumerate(line):
                if cell != '#':
                    continue
                for sy in range(LETTER_SCALE):
                    for sx in range(LETTER_SCALE):
                        put(page, x0 + column * LETTER_SCALE + sx, TEXT_TOP + row * LETTER_SCALE + sy, GOLD[row])
    return left, left + total


def draw_rule(page, left, right):
    for x in range(left, right):
        put(page, x, RULE_TOP, GOLD[3])
        put(page, x, RULE_TOP + 1, GOLD[6])


def logo_pixels():
    page = blank(LOGO_WIDTH, LOGO_HEIGHT)
    draw_gem(page)
    left, right = draw_word(page)
    draw_rule(page, left, right)
    return page


def splash_interface():
    logo_frame = ((SCREEN_WIDTH - LOGO_WIDTH) // 2, (SCREEN_HEIGHT - LOGO_HEIGHT) // 2, LOGO_WIDTH, LOGO_HEIGHT)
    logo = image('logoImageView', logo_frame, 'KolvexLogo.png', autoresizingMask=FLEXIBLE_MARGINS)
    root = view('splashScreenView', (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), background=(0, 0, 0, 1),
                autoresizingMask=18, subviews=[logo])
    fade = {'transition': 'linear'}
    states = {
        'disappear': {'duration': 0.5, 'entries': {'logoImageView': {'alpha': 0.0, 'curve': fade}}},
        'appear': {'duration': 0.5, 'entries': {'logoImageView': {'alpha': 1.0, 'curve': fade}}},
    }
    return {'view': root, 'animator': {'states': states}}


def main():
    out = output_folder()
    write_plist(os.path.join(out, 'KolvexSplashScreenView.kinterface'), splash_interface())
    write_png(os.path.join(out, 'KolvexLogo.png'), logo_pixels())


if __name__ == '__main__':
    main()
