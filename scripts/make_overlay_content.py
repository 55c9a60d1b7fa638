#!/usr/bin/env python3
"""Writes the resources of the text box and the monologue:

  resources/Textbox.kinterface     "container" with the nine-patch background, the scrolling
                                   text label and the speaker header; "appear"/"disappear" states
  resources/Monologue.kinterface   a black screen with the centred "monologueLabel"
  resources/Textbox.png            the normal text-box panel (the party's health sets are the
  resources/Header.png             rules' images), and the header panel
  resources/pixChicago-8.kfi/.png  the dialogue font: the engine's pixel glyphs under the name
                                   the menus and text boxes ask for

Property lists are XML with sorted keys and the images plain RGBA PNGs, so two runs give the
same bytes. Run from the repository root: python3 scripts/make_overlay_content.py
"""
import os
import plistlib
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pixel_font  # noqa: E402
from make_rules_content import HEADER_SIZE, PALETTES, TEXTBOX_SIZE, panel, write_image  # noqa: E402

FONT = 'pixChicago'
FONT_SIZE = 8.0
WHITE = (1.0, 1.0, 1.0, 1.0)
BLACK = (0.0, 0.0, 0.0, 1.0)
CLEAR = (0.0, 0.0, 0.0, 0.0)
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


def colour(rgba):
    return dict(zip('rgba', (float(c) for c in rgba)))


def view(object_id, rect, cls='KUView', subviews=None, background=CLEAR, **extra):
    x, y, width, height = rect
    entry = {'class': cls, 'objectID': object_id, 'backgroundColor': colour(background),
             'origin': {'x': float(x), 'y': float(y)},
             'size': {'width': float(width), 'height': float(height)}}
    if subviews:
        entry['subviews'] = subviews
    entry.update(extra)
    return entry


def label(object_id, rect, text='', text_colour=WHITE, alignment=0, **extra):
    return view(object_id, rect, cls='KULabel', font=FONT, fontSize=FONT_SIZE, text=text,
                textColor=colour(text_colour), textAlignment=alignment, **extra)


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


def write_plist(path, root):
    with open(path, 'wb') as f:
        plistlib.dump(root, f, fmt=plistlib.FMT_XML, sort_keys=True)


def write_font(root):
    width, height, page, placed = make_pixel_font.draw_page(1)
    make_pixel_font.write_png(os.path.join(root, '%s-8.png' % FONT), width, height, page)
    make_pixel_font.write_text_metrics(os.path.join(root, '%s-8.kfi' % FONT), placed)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'resources'
    normal = PALETTES['Normal']
    write_image(os.path.join(root, 'Textbox.png'), TEXTBOX_SIZE[0], TEXTBOX_SIZE[1],
                panel(TEXTBOX_SIZE[0], TEXTBOX_SIZE[1], normal))
    write_image(os.path.join(root, 'Header.png'), HEADER_SIZE[0], HEADER_SIZE[1],
                panel(HEADER_SIZE[0], HEADER_SIZE[1], normal))
    write_plist(os.path.join(root, 'Textbox.kinterface'), textbox_interface())
    write_plist(os.path.join(root, 'Monologue.kinterface'), monologue_interface())
    write_font(root)


if __name__ == '__main__':
    main()
