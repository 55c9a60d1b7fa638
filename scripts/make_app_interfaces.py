#!/usr/bin/env python3
"""Writes the interface files of the application frame's own screens, laid out for the game's
logical screen of 240 x 160:

  resources/SaveManagerView.kinterface   the save-manager screen: "headerLabel", "slotTableView",
                                         "backButton", "alertContainerView"
  resources/SaveManagerCell.kinterface   one slot row: "slotIconImageView", "slotTitleLabel",
                                         "slotSubtitleLabel", "slotDescriptionLabel"

The output depends on nothing but this file: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_app_interfaces.py [output folder]
"""
import os
import plistlib
import sys

FONT = 'Pixel'
FONT_SIZE = 8.0
WHITE = (1.0, 1.0, 1.0, 1.0)
CLEAR = (0.0, 0.0, 0.0, 0.0)
PANEL = (0.06, 0.07, 0.16, 1.0)
SELECTED = (0.2, 0.28, 0.55, 1.0)


def colour(rgba):
    return dict(zip(('r', 'g', 'b', 'a'), (float(v) for v in rgba)))


def view(cls, object_id, frame, background=CLEAR, subviews=None, **extra):
    x, y, w, h = frame
    entry = {
        'class': cls,
        'objectID': object_id,
        'origin': {'x': float(x), 'y': float(y)},
        'size': {'width': float(w), 'height': float(h)},
        'backgroundColor': colour(background),
    }
    if subviews:
        entry['subviews'] = subviews
    entry.update(extra)
    return entry


def label(object_id, frame, text='', colour_rgba=WHITE):
    return view('KULabel', object_id, frame, text=text, font=FONT, fontSize=FONT_SIZE,
                textColor=colour(colour_rgba))


def button(object_id, frame, title):
    return view('KUButton', object_id, frame, background=SELECTED, font=FONT, fontSize=FONT_SIZE,
                stateTitles={'Normal': title})


def save_manager_view():
    return {'view': view('KUView', 'saveManagerView', (0, 0, 240, 160), PANEL, [
        label('headerLabel', (8, 4, 224, 14), 'Load'),
        view('KUTableView', 'slotTableView', (8, 20, 224, 116)),
        button('backButton', (8, 140, 64, 16), 'Back'),
        view('KUView', 'alertContainerView', (0, 0, 240, 160), hidden=True),
    ])}


def save_manager_cell():
    return {'view': view('KUView', 'saveManagerCell', (0, 0, 224, 40), CLEAR, [
        view('KUView', 'backgroundView', (0, 0, 224, 40), CLEAR),
        view('KUView', 'selectedBackgroundView', (0, 0, 224, 40), SELECTED),
        view('KUImageView', 'slotIconImageView', (4, 4, 32, 32)),
        label('slotTitleLabel', (40, 2, 180, 12)),
        label('slotSubtitleLabel', (40, 14, 180, 12)),
        label('slotDescriptionLabel', (40, 26, 180, 12)),
    ])}


FILES = {
    'SaveManagerView.kinterface': save_manager_view,
    'SaveManagerCell.kinterface': save_manager_cell,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'resources')
    for name, make in sorted(FILES.items()):
        with open(os.path.join(out, name), 'wb') as f:
            plistlib.dump(make(), f, fmt=plistlib.FMT_XML, sort_keys=True)


if __name__ == '__main__':
    main()
