#!/usr/bin/env python3
"""Writes the interfaces of the item lists, the shop, the inn and the priest, laid out for the
240 x 160 window with text in "pixChicago" 8:

  resources/game/ItemCell.kinterface         one 20-point item row: "nameLabel", "costLabel" over
                                        its "selectedBackgroundView"
  resources/game/ItemHeaderCell.kinterface   the header row: "organizeButton", "unequipButton" and the
                                        six filter buttons tagged with their item type
  resources/game/Shop.kinterface             the shop: list, money, description, item stats with the
                                        four members' sprite places, mode selector and panels
  resources/game/Inn.kinterface              money, room rate, stay and leave
  resources/game/Priest.kinterface           record and leave
  resources/game/PriestCrossSave.kinterface  the same with "cloudButton"
  resources/game/ItemPicture*.png            16 x 16 pictures of the item kinds (a flask, a bundle,
                                        a sword, a tunic, a shield, a helmet), shown beside the
                                        amount in the purchase and sale panels

Property lists are XML with sorted keys: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_shop_content.py [output folder]
"""
import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_kit  # noqa: E402
from content_kit import CLEAR, interface, output_folder, view, write_plist, write_png  # noqa: E402
from screen_layout import fitted  # noqa: E402

FONT = 'pixChicago'
FONT_SIZE = 8.0
SCREEN_BACKGROUND = (0.02, 0.02, 0.1, 1.0)
PANEL = (0.05, 0.05, 0.2, 1.0)
SELECTED_ROW = (0.976, 0.686, 0.078, 0.5)
FLEXIBLE = 0x12
ROW_HEIGHT = 20
# Text alignment: low nibble horizontal (0 left, 1 centre, 2 right), 0x10 vertically centred.
LEFT_MIDDLE = 0x10
RIGHT_MIDDLE = 0x12
CENTRED = 0x11
FADE = 0.2

LIST = (4, 20, 136, 104)
SIDE = (144, 20, 92, 104)
CELL_WIDTH = LIST[2]
# A long list's scroll bar (6 points wide) runs down the right edge of the rows: the counts and
# the header's buttons end clear of it, so that it never covers a digit or a button's edge.
SCROLL_BAR = 6
ROW_END = CELL_WIDTH - SCROLL_BAR - 2
# Filter buttons: (objectID, title, item type).
FILTERS = [('filterAnyButton', '*', -1), ('filterConsumableButton', 'C', 0), ('filterWeaponButton', 'W', 2),
           ('filterArmorButton', 'A', 3), ('filterShieldButton', 'S', 4), ('filterHelmetButton', 'H', 5)]


label = functools.partial(content_kit.label, font=FONT, font_size=FONT_SIZE, alignment=LEFT_MIDDLE)
button = functools.partial(content_kit.button, font=FONT, font_size=FONT_SIZE)


def fading_interface(root):
    fade = {name: {'duration': FADE, 'delay': 0.0, 'entries': {root['objectID']: {'alpha': alpha}}}
            for name, alpha in (('appear', 1.0), ('disappear', 0.0))}
    return {'view': root, 'animator': {'states': fade}}


def item_cell():
    # The selected row stands out behind its text, so a player on keys sees what Return takes.
    return interface(view('itemCell', (0, 0, CELL_WIDTH, ROW_HEIGHT), subviews=[
        view('selectedBackgroundView', (0, 0, CELL_WIDTH, ROW_HEIGHT), background=SELECTED_ROW,
             autoresizingMask=FLEXIBLE),
        label('nameLabel', (4, 0, 88, ROW_HEIGHT)),
        label('costLabel', (88, 0, ROW_END - 88, ROW_HEIGHT), alignment=RIGHT_MIDDLE),
    ]))


def item_header_cell():
    buttons = [button('organizeButton', (2, 2, 22, 16), 'Srt'),
               button('unequipButton', (26, 2, 22, 16), 'Off', hidden=True)]
    for i, (object_id, title, item_type) in enumerate(FILTERS):
        buttons.append(button(object_id, (50 + i * 13, 2, 12, 16), title, tag=item_type))
    return interface(view('itemHeaderCell', (0, 0, CELL_WIDTH, ROW_HEIGHT), subviews=buttons))


def stats_view():
    members = []
    for i in range(4):
        x, y = 2 + (i % 2) * 45, 14 + (i // 2) * 45
        members.append(view('combatant%dSpriteParentView' % i, (x, y, 40, 32)))
        members.append(label('combatant%dRelativeStatsLabel' % i, (x, y + 32, 40, 10), alignment=CENTRED))
    return view('itemStatsView', SIDE, subviews=[label('itemStatsLabel', (2, 2, 88, 10))] + members, background=PANEL)


def amount_panel(prefix, title):
    # "purchase" or "sell": the item's name, its picture, the amount beside it and the price,
    # then the two buttons. The picture stands clear of the picker, whose "x1" ends at its right.
    return view(prefix + 'View', SIDE, subviews=[
        label(prefix + 'Label', (4, 4, 84, 12)),
        view(prefix + 'ItemImageView', (4, 32, 16, 16), cls='KUImageView'),
        view(prefix + 'AmountParentView', (22, 24, 24, 32)),
        label(prefix + 'PriceLabel', (48, 24, 42, 32)),
        button(prefix + 'Button', (4, 80, 40, 16), title),
        button(prefix + 'CancelButton', (48, 80, 40, 16), 'Back'),
    ], background=PANEL, alpha=0.0, isUserInputEnabled=False)


def shop_interface():
    root = view('shopView', (0, 0, 240, 160), autoresizingMask=FLEXIBLE, background=SCREEN_BACKGROUND, subviews=[
        button('doneButton', (4, 2, 40, 16), 'Done'),
        label('shopTitleLabel', (48, 2, 116, 16), 'Shop', alignment=CENTRED),
        view('moneyView', (168, 2, 68, 16),
             subviews=[label('moneyView-label', (0, 0, 68, 16), alignment=RIGHT_MIDDLE)]),
        view('itemsView', LIST, subviews=[view('itemsView-tableView', (0, 0, LIST[2], LIST[3]), cls='KUTableView')],
             background=PANEL),
        stats_view(),
        view('modeSelectorView', SIDE, subviews=[
            button('buyItemsButton', (8, 24, 76, 20), 'Buy'),
            button('sellItemsButton', (8, 56, 76, 20), 'Sell'),
        ], background=PANEL),
        amount_panel('purchase', 'Buy'),
        amount_panel('sell', 'Sell'),
        view('equipView', SIDE, subviews=[
            label('equipLabel', (4, 4, 84, 24), 'Equip it now?'),
            button('equipButton', (4, 80, 40, 16), 'Equip'),
            button('notNowButton', (48, 80, 40, 16), 'Later'),
        ], background=PANEL, alpha=0.0, isUserInputEnabled=False),
        # The description stands inset on a panel of its own: a label draws from its own edge.
        view('description-panel', (4, 128, 232, 28), background=PANEL,
             subviews=[label('description-label', (4, 0, 224, 28))]),
    ])
    return fading_interface(root)


def dialog(object_id, rows, buttons):
    """A centred panel over the map: text rows on top, one row of buttons below."""
    width, height = 176, 72
    panel = view(object_id + 'Panel', ((240 - width) // 2, (160 - height) // 2, width, height),
                 subviews=[label(name, (8, 6 + 14 * i, width - 16, 12), text) for i, (name, text) in enumerate(rows)] +
                 [button(name, (8 + i * ((width - 8) // len(buttons)), height - 24,
                                (width - 8) // len(buttons) - 8, 16), title)
                  for i, (name, title) in enumerate(buttons)],
                 background=PANEL, autoresizingMask=0x01 | 0x04 | 0x08 | 0x20)
    return fading_interface(view(object_id, (0, 0, 240, 160), subviews=[panel], autoresizingMask=FLEXIBLE))


def inn_interface():
    return dialog('innView', [('innTitleLabel', 'Inn'), ('rateLabel', ''), ('moneyView-label', '')],
                  [('stayButton', 'Stay'), ('leaveButton', 'Leave')])


def priest_interface(cross_save):
    buttons = [('recordButton', 'Record'), ('leaveButton', 'Leave')]
    if cross_save:
        buttons.append(('cloudButton', 'Cloud'))
    return dialog('priestView', [('priestTitleLabel', 'Record your journey?')], buttons)


# The item kinds' pictures, drawn on a 16 x 16 grid: '#' outline, 'a' light, 'b' shade, '.' clear.
OUTLINE = (24, 20, 36, 255)
PICTURES = {
    'ItemPictureConsumable.png': ((120, 200, 255, 255), (40, 110, 220, 255), [
        '......####......', '......#aa#......', '......#bb#......', '.....##bb##.....',
        '....#aaaaaa#....', '...#aaaaaaaa#...', '..#aabbbbbbaa#..', '..#abbbbbbbba#..',
        '..#abbbbbbbba#..', '..#abbbbbbbba#..', '..#aabbbbbbaa#..', '...#aabbbbaa#...',
        '....##aaaa##....', '......####......', '................', '................']),
    'ItemPictureOther.png': ((230, 190, 120, 255), (160, 110, 60, 255), [
        '................', '......####......', '.....#aaaa#.....', '......####......',
        '.....#abba#.....', '....#aaaaaa#....', '...#aaaaaaaa#...', '..#aaabbbbaaa#..',
        '..#aabbbbbbaa#..', '..#abbbbbbbba#..', '..#abbbbbbbba#..', '..#abbbbbbbba#..',
        '...#abbbbbba#...', '....########....', '................', '................']),
    'ItemPictureWeapon.png': ((230, 236, 244, 255), (200, 140, 60, 255), [
        '.............##.', '............#aa#', '...........#aa#.', '..........#aa#..',
        '.........#aa#...', '........#aa#....', '.......#aa#.....', '......#aa#......',
        '..##.#aa#.......', '..#b#aa#........', '...#ba#.........', '...#bb#.........',
        '..#b##b#........', '.#b#..##........', '.##.............', '................']),
    'ItemPictureArmor.png': ((190, 140, 90, 255), (130, 86, 50, 255), [
        '................', '..####....####..', '.#aaaa####aaaa#.', '#aaaaaaaaaaaaaa#',
        '#aaabaaaaaabaaa#', '####aaaaaaaa####', '...#aaabbaaa#...', '...#aaabbaaa#...',
        '...#aaaaaaaa#...', '...#bbbbbbbb#...', '...#aaaaaaaa#...', '...#aaaaaaaa#...',
        '...#aaaaaaaa#...', '...##########...', '................', '................']),
    'ItemPictureShield.png': ((120, 150, 220, 255), (240, 200, 80, 255), [
        '................', '.##############.', '.#aaaaaabaaaaa#.', '.#aaaaaabaaaaa#.',
        '.#aaaaaabaaaaa#.', '.#abbbbbbbbbba#.', '.#aaaaaabaaaaa#.', '.#aaaaaabaaaaa#.',
        '..#aaaaabaaaa#..', '..#aaaaabaaaa#..', '...#aaaabaaa#...', '....#aaabaa#....',
        '.....#aaaa#.....', '......####......', '................', '................']),
    'ItemPictureHelmet.png': ((200, 206, 216, 255), (120, 126, 140, 255), [
        '................', '................', '......####......', '....##aaaa##....',
        '...#aaaaaaaa#...', '..#aaaaaaaaaa#..', '..#aaaaaaaaaa#..', '.#aaaaaaaaaaaa#.',
        '.#aaaaaaaaaaaa#.', '.#aa#bbbbbb#aa#.', '.#aa#......#aa#.', '.#aa#......#aa#.',
        '.#bb#......#bb#.', '.####......####.', '................', '................']),
}


def picture_pixels(light, shade, rows):
    key = {'#': OUTLINE, 'a': light, 'b': shade, '.': CLEAR}
    return [[key[c] for c in row] for row in rows]


INTERFACES = {
    'ItemCell.kinterface': item_cell,
    'ItemHeaderCell.kinterface': item_header_cell,
    'Shop.kinterface': fitted(shop_interface),
    'Inn.kinterface': inn_interface,
    'Priest.kinterface': lambda: priest_interface(False),
    'PriestCrossSave.kinterface': lambda: priest_interface(True),
}


def main():
    root = output_folder()
    for name, make in sorted(INTERFACES.items()):
        write_plist(os.path.join(root, name), make())
    for name, (light, shade, rows) in sorted(PICTURES.items()):
        write_png(os.path.join(root, name), picture_pixels(light, shade, rows))


if __name__ == '__main__':
    main()
