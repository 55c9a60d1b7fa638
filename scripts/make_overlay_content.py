#!/usr/bin/env python3
"""Writes the resources of the text box and the monologue:

  resources/game/Textbox.kinterface     "container" with the nine-patch background, the scrolling
                                   text label and the speaker header; "appear"/"disappear" states
  resources/game/Monologue.kinterface   a black screen with the centred "monologueLabel"
  resources/game/Textbox.png            the normal text-box panel (the party's health sets are the
  resources/game/Header.png             rules' images), and the header panel
  resources/game/pixChicago-8.kfi/.png  the dialogue font: the engine's pixel glyphs under the name
                                   the menus and text boxes ask for

Property lists are XML with sorted keys and the images plain RGBA PNGs, so two runs give the
same bytes. Run from anywhere: python3 scripts/make_overlay_content.py
"""
import functools
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_kit  # noqa: E402
from content_kit import output_folder, view, write_plist, write_png  # noqa: E402
import make_pixel_font  # noqa: E402
from make_rules_content import HEADER_SIZE, PALETTES, TEXTBOX_SIZE, panel  # noqa: E402

FONT = 'pixChicago'
FONT_SIZE = 8.0
BLACK = (0.0, 0.0, 0.0, 1.0)
# Autoresizing bits: flexible left margin 0x01, width 0x02, right margin 0x04, top margin 0x08,
# height 0x10, bottom margin 0x20.
FLEXIBLE = 0x12
# The box stays at the bottom, centred, whatever the screen's size.
BOTTOM_CENTRED = 0x01 | 0x04 | 0x08
CENTRED = 0x01 | 0x04 | 0x08 | 0x20
# The nine-patch border of both panels: the cut corners and the two frame lines.
PANEL_INSET = 4.0

# The logical screen, and the box within it.
SCREEN = (240, 160)
CONTAINER = (8, 108, TEXTBOX_SIZE[0], TEXTBOX_SIZE[1])
TEXT_AREA = (8, 6, TEXTBOX_SIZE[0] - 16, TEXTBOX_SIZE[1] - 12)
HEADER = (6, -12, HEADER_SIZE[0], HEADER_SIZE[1])
# A speaker's name too long for the box is cut with an ellipsis.
TRUNCATE = 1
HEADER_LABEL = (6, 4, HEADER_SIZE[0] - 12, HEADER_SIZE[1] - 6)
FADE = 0.15


label = functools.partial(content_kit.label, font=FONT, font_size=FONT_SIZE, alignment=0)
button = functools.partial(content_kit.button, font=FONT, font_size=FONT_SIZE)


def nine_patch(object_id, rect, image_name, subviews=None, **extra):
    inset = {'top': PANEL_INSET, 'left': PANEL_INSET, 'right': PANEL_INSET, 'bottom': PANEL_INSET}
    return view(object_id, rect, cls='KUImageView', subviews=subviews, imageName=image_name, resizeMode=0,
                resizeRegion=inset, **extra)


def fade_state(alpha):
    return {'duration': FADE, 'entries': {'container': {'alpha': alpha}}}


def textbox_interface():
    width, height = CONTAINER[2], CONTAINER[3]
    container = view('container', CONTAINER, autoresizingMask=BOTTOM_CENTRED, subviews=[
        nine_patch('textboxBackgroundImageView', (0, 0, width, height), 'Textbox.png', autoresizingMask=FLEXIBLE),
        view('textboxScrollView', TEXT_AREA, cls='KUScrollView', autoresizingMask=FLEXIBLE,
             subviews=[label('textboxLabel', (0, 0, TEXT_AREA[2], TEXT_AREA[3]), 'Test', autoresizingMask=0x02)]),
        nine_patch('headerView', HEADER, 'Header.png', subviews=[
            label('headerLabel', HEADER_LABEL, autoresizingMask=FLEXIBLE, overflowMode=TRUNCATE)]),
    ])
    root = view('textboxView', (0, 0) + SCREEN, autoresizingMask=FLEXIBLE, subviews=[container])
    return {'view': root, 'animator': {'states': {'appear': fade_state(1.0), 'disappear': fade_state(0.0)}}}


def monologue_interface():
    # Vertically and horizontally centred (0x11); black until the first line fades in.
    line = label('monologueLabel', (16, 56, SCREEN[0] - 32, 48), text_colour=BLACK, alignment=0x11,
                 autoresizingMask=CENTRED)
    root = view('monologueView', (0, 0) + SCREEN, background=BLACK, autoresizingMask=FLEXIBLE, subviews=[line])
    fade = {name: {'duration': FADE, 'entries': {'monologueView': {'alpha': alpha}}}
            for name, alpha in (('appear', 1.0), ('disappear', 0.0))}
    return {'view': root, 'animator': {'states': fade}}


def main():
    root = output_folder()
    normal = PALETTES['Normal']
    write_png(os.path.join(root, 'Textbox.png'), panel(TEXTBOX_SIZE[0], TEXTBOX_SIZE[1], normal))
    write_png(os.path.join(root, 'Header.png'), panel(HEADER_SIZE[0], HEADER_SIZE[1], normal))
    write_plist(os.path.join(root, 'Textbox.kinterface'), textbox_interface())
    write_plist(os.path.join(root, 'Monologue.kinterface'), monologue_interface())
    make_pixel_font.write_named_font(root, FONT)


if __name__ == '__main__':
    main()
