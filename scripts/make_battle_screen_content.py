#!/usr/bin/env python3
"""Writes the battle screen's resources, drawn by code, laid out for the 240 x 160 window:

  resources/game/Battle.kinterface           the battle screen: background, floating enemy row, the
                                        status strip (four members), the console, the commands
  resources/game/BattleTop.kinterface        the top screen's part: the enemy row over the background
  resources/game/CombatantList.kinterface    the combatant selector: buttons view and list view (the
                                        list on a backdrop that hides the screen under it)
  resources/game/CombatantCell.kinterface    one row of the selector's list (40 points high)
  resources/game/BattleSelector{Normal,Highlighted,Selected}.png   the selector button (one size)
  resources/game/SwordSlash.png, resources/game/<animation>.png   effect strips: four 64 x 128 frames
  resources/game/BattleBackground_<name>.png  "Field" and each "battleBackground" the maps name
  resources/game/Enemy<portrait>.png         each demo enemy's portrait
(the last two drawn by scripts/battle_art.py).

Text is in "pixChicago" 8 (the dialogue font). The output depends on nothing but this file and
the names read from SpellLibrary.plist and the map plists: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_battle_screen_content.py [output folder]
"""
import functools
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import battle_art  # noqa: E402
import content_kit  # noqa: E402
from content_kit import (RESOURCES, image, interface, output_folder, picture, read_plist, view,  # noqa: E402
                         write_plist, write_png)
from screen_layout import fitted  # noqa: E402

FONT = 'pixChicago'
PANEL = (0.05, 0.05, 0.2, 1.0)
FLEXIBLE = 0x12
# KUContentModeAspectFill: the picture keeps its proportions and covers the view.
ASPECT_FILL = 3


label = functools.partial(content_kit.label, font=FONT, alignment=0)
# A button on the application's plates, its white title over them.
button = functools.partial(content_kit.button, font=FONT, background=PANEL)


def state(entries, duration=0.25):
    return {'duration': duration, 'delay': 0.0, 'entries': entries}


def status_strip():
    """Four members, 56 points each: at most 224 x 48."""
    members = []
    for i in range(4):
        members.append(label('combatant%dNameLabel' % i, (i * 56 + 2, 2, 52, 10)))
        members.append(label('combatant%dStatusLabel' % i, (i * 56 + 2, 14, 52, 30)))
    return view('statusView', (8, 64, 224, 48), subviews=members, background=PANEL)


def battle_interface():
    commands = [button(name, (4 + (i % 3) * 76, 4 + (i // 3) * 20, 72, 16), title)
                for i, (name, title) in enumerate([('attackButton', 'Attack'), ('magicButton', 'Magic'),
                                                   ('itemButton', 'Item'), ('defendButton', 'Defend'),
                                                   ('runButton', 'Run')])]
    root = view('container', (0, 0, 240, 160), autoresizingMask=FLEXIBLE, subviews=[
        # The whole screen: it holds the top controller, whose background reaches the edges of
        # a window of any shape and whose enemy row keeps to the middle with the panels.
        view('enemyViewContainer', (0, 0, 240, 160)),
        view('floatingEnemyViewContainer', (0, 0, 240, 160), isUserInputEnabled=False),
        status_strip(),
        view('consoleView', (0, 112, 240, 48), subviews=[
            image('textboxBackgroundImageView', (0, 0, 240, 48)),
        ], background=PANEL),
        view('commandView', (0, 112, 240, 48), subviews=commands, background=PANEL),
        # Back to the member before: a small button above the console's right end.
        view('backContainer', (188, 94, 48, 16), subviews=[
            view('backView', (0, 0, 48, 16), subviews=[button('backButton', (0, 0, 48, 16), 'Back')]),
        ]),
        # Over the console: a tap anywhere on the text box skips.
        view('skipButton', (0, 112, 240, 48), cls='KUButton'),
    ])
    # A member's hurt: the status strip drops and comes back.
    damaged = state({'statusView': {'origin': {'x': 8.0, 'y': 66.0}}}, 0.05)
    damaged['nextState'] = 'playerDamaged2'
    animator = {'states': {
        'playerDamaged': damaged,
        'playerDamaged2': state({'statusView': {'origin': {'x': 8.0, 'y': 64.0}}}, 0.05),
    }}
    return interface(root, animator)


def battle_top_interface():
    animator = {'states': {
        'appear': state({'enemyContainer': {'alpha': 1.0}, 'battleView-background': {'alpha': 1.0}}),
        'disappear': state({'enemyContainer': {'alpha': 0.0}, 'battleView-background': {'alpha': 0.0}}),
    }}
    # The background fills the field of any shape as the window fills the screen: enlarged alike
    # across and down (never stretched, which would make the clouds tall eggs on a tall field)
    # until it covers the field, centred, what reaches past the field cut off.
    return interface(view('container', (0, 0, 240, 160), autoresizingMask=FLEXIBLE, subviews=[
        image('battleView-background', (0, 0, 240, 160), contentMode=ASPECT_FILL, clipsToBounds=True),
        view('enemyContainer', (0, 0, 240, 64), subviews=[view('battleView-enemy', (0, 0, 240, 64))]),
    ]), animator)


# Behind the list, the menus' own background: whatever the list was opened over (a menu's title
# and buttons) would otherwise show around the panel and under the Back button.
LIST_BACKDROP = (0.02, 0.02, 0.1, 1.0)


def combatant_list_interface():
    return interface(view('combatantSelector', (0, 0, 240, 160), autoresizingMask=FLEXIBLE, subviews=[
        view('combatantSelectorView', (0, 0, 240, 160)),
        view('combatantListBackdrop', (0, 0, 240, 160), background=LIST_BACKDROP, hidden=True),
        view('combatantListView', (16, 8, 208, 144), subviews=[
            label('headerLabel', (4, 2, 200, 10), 'Which party member?'),
            view('combatantTableView', (0, 16, 208, 120), cls='KUTableView'),
        ], background=PANEL),
        # Over the battle's console: a bare tap area.
        view('currentCombatantButton', (0, 112, 240, 48), cls='KUButton'),
        button('dismissButton', (200, 0, 40, 14), 'Back'),
    ]))


# The menus' selected-row plate (amber rim, blue fill), as the spell list wears it: its rim
# stays one pixel wide however large the row.
ROW_PLATE = 'ButtonHighlighted.png'
ROW_PLATE_INSET = {'top': 2.0, 'left': 2.0, 'right': 2.0, 'bottom': 2.0}


def combatant_cell_interface():
    # The selected row stands on the plate, so a player on keys or a pad sees whom Return takes.
    return interface(view('combatantCell', (0, 0, 208, 40), subviews=[
        image('selectedBackgroundView', (0, 0, 208, 40), ROW_PLATE, resizeMode=0, resizeRegion=ROW_PLATE_INSET,
              autoresizingMask=FLEXIBLE),
        label('nameLabel', (4, 2, 100, 10)),
        label('statusLabel', (108, 2, 96, 36), alignment=17),
        label('enemyLabel', (4, 14, 200, 12)),
    ]))


INTERFACES = {
    'Battle.kinterface': fitted(battle_interface),
    'BattleTop.kinterface': fitted(battle_top_interface),
    'CombatantList.kinterface': fitted(combatant_list_interface),
    'CombatantCell.kinterface': combatant_cell_interface,
}


def selector(rim):
    """A 16 x 12 pointer: a downward triangle with a rim of its own colour."""
    def pixel(x, y):
        half = 8 - y * 8 // 12
        inside = abs(x - 7.5) <= half
        edge = inside and (abs(x - 7.5) > half - 1.5 or y == 0)
        return rim if edge else ((255, 255, 255, 255) if inside else (0, 0, 0, 0))
    return picture(16, 12, pixel)


def strip(seed):
    """Four 64 x 128 frames: a ring that grows and fades."""
    tint = ((seed * 53) % 200 + 55, (seed * 97) % 200 + 55, (seed * 31) % 200 + 55)

    def pixel(x, y):
        f, fx = divmod(x, 64)
        radius = 8 + f * 7
        d = math.hypot(fx - 31.5, y - 63.5)
        if abs(d - radius) < 3:
            return tint + (255 - f * 48,)
        return (0, 0, 0, 0)
    return picture(256, 128, pixel)


def animations(resources):
    path = os.path.join(resources, 'SpellLibrary.plist')
    names = set()

    def walk(node):
        if isinstance(node, dict):
            for key, value in node.items():
                if key == 'animation' and isinstance(value, str) and value:
                    names.add(value)
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)
    if os.path.exists(path):
        walk(read_plist(path))
    return sorted(names)


def images(resources):
    result = {
        'BattleSelectorNormal.png': selector((200, 200, 200, 255)),
        'BattleSelectorHighlighted.png': selector((249, 175, 20, 255)),
        'BattleSelectorSelected.png': selector((255, 60, 60, 255)),
        'SwordSlash.png': strip(1),
    }
    for i, name in enumerate(animations(resources)):
        file_name = name if name.endswith('.png') else name + '.png'
        result[file_name] = strip(i + 2)
    result.update(battle_art.backgrounds())
    result.update(battle_art.enemy_pictures())
    return result


def main():
    output = output_folder()
    for name, make in INTERFACES.items():
        write_plist(os.path.join(output, name), make())
    for name, rows in sorted(images(os.path.join(RESOURCES, 'game')).items()):
        write_png(os.path.join(output, name), rows)


if __name__ == '__main__':
    main()
