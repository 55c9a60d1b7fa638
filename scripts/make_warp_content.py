#!/usr/bin/env python3
"""Writes the warp spell's destination list:

  resources/game/Warp.kinterface   "warpView" over the screen: a text-box panel ("container") with
                              the heading, the list "warpView-tableView" and "doneButton";
                              "appear"/"disappear" fade the panel

Property lists are XML with sorted keys, so two runs give the same bytes.
Run from anywhere: python3 scripts/make_warp_content.py
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import output_folder, view, write_plist  # noqa: E402
from make_overlay_content import CENTRED, FADE, FLEXIBLE, SCREEN, button, label, nine_patch  # noqa: E402

PANEL = (40, 16, 160, 128)
HEADING = (8, 6, 144, 12)
TABLE = (8, 20, 144, 80)
DONE = (96, 104, 56, 16)


def warp_interface():
    width, height = PANEL[2], PANEL[3]
    container = view('container', PANEL, autoresizingMask=CENTRED, subviews=[
        nine_patch('warpView-background', (0, 0, width, height), 'Textbox.png', autoresizingMask=FLEXIBLE),
        label('warpView-heading', HEADING, 'Warp to which town?'),
        view('warpView-tableView', TABLE, cls='KUTableView'),
        button('doneButton', DONE, 'Done'),
    ])
    root = view('warpView', (0, 0) + SCREEN, autoresizingMask=FLEXIBLE, subviews=[container])
    fade = {name: {'duration': FADE, 'entries': {'container': {'alpha': alpha}}}
            for name, alpha in (('appear', 1.0), ('disappear', 0.0))}
    return {'view': root, 'animator': {'states': fade}}


def main():
    write_plist(os.path.join(output_folder(), 'Warp.kinterface'), warp_interface())


if __name__ == '__main__':
    main()
