#!/usr/bin/env python3
"""Writes the interface files of the application frame's own screens, laid out for the game's
logical screen of 240 x 160:

  resources/engine/SaveManagerView.kinterface   the save-manager screen: "headerLabel", "slotTableView",
                                         "backButton", "alertContainerView"
  resources/engine/SaveManagerCell.kinterface   one slot row: "slotIconImageView", "slotTitleLabel",
                                         "slotSubtitleLabel", "slotDescriptionLabel"
  resources/engine/KeyConfiguration.kinterface  the key-configuration screen: the three tables, the
                                         binding label, five buttons and the animator states
                                         "remapBegin" (the buttons dim) and "remapEnd"
  resources/engine/KeyConfiguration*Cell.kinterface  its four cells ("label", "selectedLabel", ...)
  resources/engine/FocusView.kinterface         one focus indicator: "bodyView" over "shadowView"
  resources/engine/FocusIndicator.png           the indicator's image: a gold arrow pointing left
  resources/engine/KeyConfigurationFocus.png    the key-configuration screen's focus mark: a gold
                                         frame, stretched around the focused row or button
  resources/engine/AppButtonNormal.png, AppButtonSelected.png   the buttons' backgrounds (a blue plate,
                                         its edge gold when selected or highlighted)

The output depends on nothing but this file: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_app_interfaces.py [output folder]
"""
import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_kit  # noqa: E402
from content_kit import CLEAR, framed, output_folder, view, write_plist, write_png  # noqa: E402
from screen_layout import fitted  # noqa: E402

FONT = 'Pixel'
FONT_SIZE = 8.0
PANEL = (0.06, 0.07, 0.16, 1.0)
SELECTED = (0.2, 0.28, 0.55, 1.0)


# The application's screens leave their labels' alignment and their titles' colour to the reader.
label = functools.partial(content_kit.label, font=FONT, font_size=FONT_SIZE)
button = functools.partial(content_kit.button, font=FONT, font_size=FONT_SIZE, title_colour=None)


def button_pixels(edge):
    return framed(16, 16, edge, (51, 71, 140, 255))


def save_manager_view():
    # The save screen over a game takes a dimming backdrop in place of the root's colour; the
    # panel under the header, the rows and the button stays opaque, so that the map and its
    # people never show through the list.
    return {'view': view('saveManagerView', (0, 0, 240, 160), background=PANEL, subviews=[
        view('panelView', (0, 0, 240, 160), background=PANEL, autoresizingMask=0x12, isUserInputEnabled=False),
        label('headerLabel', (8, 4, 224, 14), 'Load'),
        view('slotTableView', (8, 20, 224, 116), cls='KUTableView'),
        button('backButton', (8, 140, 64, 16), 'Back'),
        view('alertContainerView', (0, 0, 240, 160), hidden=True),
    ])}


def save_manager_cell():
    return {'view': view('saveManagerCell', (0, 0, 224, 40), background=CLEAR, subviews=[
        view('backgroundView', (0, 0, 224, 40), background=CLEAR),
        view('selectedBackgroundView', (0, 0, 224, 40), background=SELECTED),
        view('slotIconImageView', (4, 4, 32, 32), cls='KUImageView'),
        label('slotTitleLabel', (40, 2, 180, 12)),
        label('slotSubtitleLabel', (40, 14, 180, 12)),
        label('slotDescriptionLabel', (40, 26, 180, 12)),
    ])}


# Name, title and width: each title fits between its button's two-point sides in the font
# "Pixel" at 8 ("Default" is 40 points), and the bar keeps its 4-point gaps from x 8 to 229.
BUTTONS = [('mapKeyboardButton', 'Keys', 39), ('mapControllerButton', 'Pad', 39), ('defaultButton', 'Default', 46),
           ('okayButton', 'OK', 39), ('dismissButton', 'Back', 42)]


def dimming(alpha, duration):
    return {'duration': duration,
            'entries': {name: {'alpha': alpha} for name, _, _ in BUTTONS if name != 'okayButton'}}


# The focus mark's frame image: one point of gold around a clear inside, stretched.
FOCUS_FRAME_INSET = {'left': 2.0, 'top': 2.0, 'right': 2.0, 'bottom': 2.0}


def key_configuration():
    buttons = []
    x = 8
    for name, title, width in BUTTONS:
        buttons.append(button(name, (x, 140, width, 16), title))
        x += width + 4
    return {
        'view': view('keyConfigurationView', (0, 0, 240, 160), background=PANEL, subviews=[
            view('categoryTableView', (8, 4, 224, 16), cls='KUTableView'),
            view('actionTableView', (8, 24, 108, 96), cls='KUTableView'),
            view('bindingTableView', (124, 24, 108, 96), cls='KUTableView'),
            label('bindingLabel', (8, 124, 224, 12)),
        ] + buttons + [
            # Placed by the screen around what has the focus; last, so it is drawn on top.
            view('focusMarkView', (0, 0, 16, 16), cls='KUImageView', imageName='KeyConfigurationFocus.png',
                 resizeRegion=FOCUS_FRAME_INSET, hidden=True, userInputEnabled=False),
        ]),
        'animator': {'states': {'remapBegin': dimming(0.4, 0.25), 'remapEnd': dimming(1.0, 0.25)}},
    }


def focus_frame_pixels():
    return framed(16, 16, (249, 175, 20, 255), CLEAR)


def cell(object_id, width, parts, selected_parts=()):
    return {'view': view(object_id, (0, 0, width, 16), background=CLEAR, subviews=[
        view('backgroundView', (0, 0, width, 16), background=CLEAR),
        view('selectedBackgroundView', (0, 0, width, 16), background=SELECTED, subviews=list(selected_parts)),
    ] + parts)}


def category_cell():
    return cell('categoryCell', 224, [label('label', (4, 2, 216, 12))], [label('selectedLabel', (4, 2, 216, 12))])


# The glyph views are placed and sized by the cells: each glyph at its own width (a Return key
# cap is wider than a letter's), and a key without a glyph image named in text instead.
def action_cell():
    editing = (0.976, 0.686, 0.078, 1.0)
    return cell('actionCell', 108, [
        label('label', (4, 2, 60, 12)),
        view('keyboardBindingEditingView', (66, 0, 20, 16), background=editing),
        view('keyboardBindingImageView', (68, 0, 16, 16), cls='KUImageView'),
        label('keyboardBindingLabel', (68, 2, 16, 12)),
        view('gamepadBindingEditingView', (88, 0, 20, 16), background=editing),
        view('gamepadBindingImageView', (90, 0, 16, 16), cls='KUImageView'),
        label('gamepadBindingLabel', (90, 2, 16, 12)),
    ], [label('selectedLabel', (4, 2, 60, 12))])


def binding_cell():
    return cell('bindingCell', 108, [
        view('imageView', (2, 0, 16, 16), cls='KUImageView'),
        label('label', (22, 2, 84, 12)),
    ], [label('selectedLabel', (22, 2, 84, 12))])


def new_binding_cell():
    return cell('addNewBindingCell', 108, [label('label', (4, 2, 100, 12), 'Add binding')],
                [label('selectedLabel', (4, 2, 100, 12), 'Add binding')])


def focus_view():
    image = {'imageName': 'FocusIndicator.png'}
    return {'view': view('focusIndicator', (0, 0, 16, 16), background=CLEAR, subviews=[
        view('shadowView', (1, 1, 16, 16), cls='KUImageView', background=CLEAR, alpha=0.35, **image),
        view('bodyView', (0, 0, 16, 16), cls='KUImageView', background=CLEAR, **image),
    ])}


# A left-pointing arrow: the right indicator points back at what it frames.
def focus_indicator_pixels():
    gold, edge, clear = (249, 175, 20, 255), (60, 30, 0, 255), (0, 0, 0, 0)
    rows = []
    for y in range(16):
        row = []
        for x in range(16):
            reach = 2 + abs(y - 7.5) * 1.6
            inside = x >= reach and x <= 13 and 2 <= y <= 13
            border = inside and (x < reach + 1.5 or x > 12 or y in (2, 13))
            row.append(edge if border else gold if inside else clear)
        rows.append(row)
    return rows


FILES = {
    'SaveManagerView.kinterface': fitted(save_manager_view),
    'SaveManagerCell.kinterface': save_manager_cell,
    'KeyConfiguration.kinterface': fitted(key_configuration),
    'KeyConfigurationCategoryCell.kinterface': category_cell,
    'KeyConfigurationActionCell.kinterface': action_cell,
    'KeyConfigurationBindingCell.kinterface': binding_cell,
    'KeyConfigurationNewBindingCell.kinterface': new_binding_cell,
    'FocusView.kinterface': focus_view,
}


def main():
    out = output_folder()
    for name, make in sorted(FILES.items()):
        write_plist(os.path.join(out, name), make())
    write_png(os.path.join(out, 'FocusIndicator.png'), focus_indicator_pixels())
    write_png(os.path.join(out, 'KeyConfigurationFocus.png'), focus_frame_pixels())
    write_png(os.path.join(out, 'AppButtonNormal.png'), button_pixels((110, 130, 200, 255)))
    write_png(os.path.join(out, 'AppButtonSelected.png'), button_pixels((249, 175, 20, 255)))


if __name__ == '__main__':
    main()
