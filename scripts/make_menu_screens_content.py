#!/usr/bin/env python3
"""Writes the menu screens' interface files, laid out for the 240 x 160 window:

  resources/game/List.kinterface        a titled list: "headerLabel", "listView", "dismissButton"
  resources/game/ListCell.kinterface    one row of it (24 points high): "nameLabel" over its
                                        "selectedBackgroundView"
  resources/game/Inventory.kinterface   the item list, its description and the stats panel with
                                   the four members' sprite places and comparison labels
  resources/game/SpellList.kinterface   a member's spells, name and points, the member buttons
                                        (both with their panels in a 240 x 160 "designView")
  resources/game/Crafting.kinterface    the recipe list beside the product's stats panel

Views, labels and buttons are those of the battle screen's script ("pixChicago" 8). The output
depends on nothing but the scripts it imports:
running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_menu_screens_content.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import colour, interface, output_folder, table, view, write_plist  # noqa: E402
from make_battle_screen_content import PANEL, FLEXIBLE, button, label  # noqa: E402
from make_shop_content import SELECTED_ROW  # noqa: E402
from screen_layout import fitted  # noqa: E402

# The menus' buttons are light plates of their own colour, with dark titles.
DARK = {'r': 0.05, 'g': 0.05, 'b': 0.2, 'a': 1.0}
PLATE = (0.88, 0.9, 0.97, 1.0)
LEFT_MIDDLE = 0x10
CENTRE = 0x11
# A page of the status menu hides the menu under it: the status menu's own backdrop.
PAGE = (0.02, 0.02, 0.1, 1.0)
# In the status menu's shorter page the design folds (and a list's panel shrinks): the lists grow
# shorter and the description line and Back button, which stand under them, move up with the
# bottom edge.
TALLER = 0x10
BELOW = 0x08


def dark_button(object_id, rect, title):
    # No image of the battle screen's: the button's own colour is the plate its parts leave showing.
    entry = dict(button(object_id, rect, title), stateTitleColors={'Normal': DARK}, backgroundColor=colour(PLATE))
    entry.pop('stateBackgroundImages', None)
    return entry


def screen(object_id, subviews, background=(0.0, 0.0, 0.0, 0.0)):
    return view(object_id, (0, 0, 240, 160), subviews=subviews, background=background, autoresizingMask=FLEXIBLE)


def stats_panel(rect):
    """The product's or item's stats: its label on top, then one line per party member with
    a 16 x 24 place for the sprite and the comparison beside it."""
    members = []
    for i in range(4):
        members.append(view('combatant%dSpriteParentView' % i, (4, 16 + i * 24, 16, 24)))
        members.append(label('combatant%dRelativeStatsLabel' % i, (24, 16 + i * 24, rect[2] - 28, 24),
                             alignment=LEFT_MIDDLE))
    return view('itemStatsView', rect, subviews=[label('itemStatsLabel', (4, 2, rect[2] - 8, 12))] + members,
                background=PANEL)


def list_interface():
    return interface(screen('listOverlay', [
        view('listPanel', (32, 12, 176, 136), subviews=[
            label('headerLabel', (4, 2, 168, 12), alignment=CENTRE),
            dict(table('listView', (0, 16, 176, 96)), autoresizingMask=TALLER),
            dict(dark_button('dismissButton', (128, 116, 44, 16), 'Back'), autoresizingMask=BELOW),
        ], background=PANEL),
    ]))


def list_cell_interface():
    # The selected row stands out behind its text as the item lists' rows do, so a player on keys
    # or a pad sees which entry Return takes.
    return interface(view('listCell', (0, 0, 176, 24), subviews=[
        view('selectedBackgroundView', (0, 0, 176, 24), background=SELECTED_ROW, autoresizingMask=FLEXIBLE),
        dict(label('nameLabel', (8, 0, 160, 24), alignment=LEFT_MIDDLE), autoresizingMask=FLEXIBLE)],
        autoresizingMask=FLEXIBLE))


def page_design(object_id, subviews):
    """A page that is both a screen of its own and a page of the status menu: its panels stand in
    "designView", which the page's controller places in the view the page is laid in (centred
    where that view is larger than the design, at its top left where it is smaller)."""
    return screen(object_id, background=PAGE, subviews=[view('designView', (0, 0, 240, 160), subviews=subviews)])


def inventory_interface():
    return interface(page_design('inventory', [
        view('listPanel', (4, 4, 136, 124), subviews=[
            dict(table('listTableView', (0, 0, 136, 124)), autoresizingMask=TALLER)], background=PANEL,
            autoresizingMask=TALLER),
        dict(stats_panel((144, 4, 92, 124)), autoresizingMask=TALLER),
        view('descriptionPanel', (4, 132, 188, 24), background=PANEL, autoresizingMask=BELOW,
             subviews=[label('descriptionLabel', (4, 0, 180, 24), alignment=LEFT_MIDDLE)]),
        dict(dark_button('dismissButton', (196, 132, 40, 24), 'Back'), autoresizingMask=BELOW),
    ]))


def spell_list_interface():
    return interface(page_design('spellList', [
        view('memberPanel', (4, 4, 232, 28), subviews=[
            dark_button('previousCombatantButton', (2, 4, 20, 20), '<'),
            label('combatantNameLabel', (26, 0, 100, 28), alignment=LEFT_MIDDLE),
            label('combatantStatusLabel', (130, 0, 76, 28), alignment=LEFT_MIDDLE),
            dark_button('nextCombatantButton', (210, 4, 20, 20), '>'),
        ], background=PANEL),
        view('listPanel', (16, 36, 208, 92), subviews=[
            dict(table('listTableView', (0, 0, 208, 92)), autoresizingMask=TALLER)], background=PANEL,
            autoresizingMask=TALLER),
        view('descriptionPanel', (4, 132, 188, 24), background=PANEL, autoresizingMask=BELOW,
             subviews=[label('descriptionLabel', (4, 0, 180, 24), alignment=LEFT_MIDDLE)]),
        dict(dark_button('dismissButton', (196, 132, 40, 24), 'Back'), autoresizingMask=BELOW),
    ]))


def crafting_interface():
    return interface(screen('crafting', background=PAGE, subviews=[
        view('contentView', (0, 0, 240, 160), subviews=[
            view('listPanel', (4, 4, 136, 124), subviews=[
                label('headerLabel', (4, 2, 128, 12), alignment=CENTRE),
                table('listView', (0, 16, 136, 108)),
            ], background=PANEL),
            stats_panel((144, 4, 92, 124)),
            view('descriptionPanel', (4, 132, 188, 24), background=PANEL,
                 subviews=[label('descriptionLabel', (4, 0, 180, 24), alignment=LEFT_MIDDLE)]),
            dark_button('dismissButton', (196, 132, 40, 24), 'Back'),
        ]),
    ]))


INTERFACES = {
    'List.kinterface': fitted(list_interface),
    'ListCell.kinterface': list_cell_interface,
    'Inventory.kinterface': inventory_interface,
    'SpellList.kinterface': spell_list_interface,
    'Crafting.kinterface': fitted(crafting_interface),
}


def main():
    output = output_folder()
    for name, make in INTERFACES.items():
        write_plist(os.path.join(output, name), make())


if __name__ == '__main__':
    main()
