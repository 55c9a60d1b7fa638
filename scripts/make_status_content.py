#!/usr/bin/env python3
"""Writes the status menu's resources, drawn by code, laid out for the 240 x 160 window:

  resources/game/Status.kinterface            the pause menu: mode buttons, the party panel (four
                                         member slots), gold, play time, the page view
  resources/game/Equipment.kinterface         a member's four worn pieces, attack and defense
  resources/game/CombatantStatus.kinterface   a member's statistics (thirteen labels)
  resources/game/QuestLog.kinterface          the quest titles beside the selected quest's steps
  resources/game/QuestCell.kinterface, resources/game/TaskCell.kinterface   one row of each table
  resources/game/Checked.png, resources/game/Unchecked.png                  a step's box, done or not
  resources/game/Options.kinterface           the options column (rows stacked in a scroll view)
  resources/game/Bestiary.kinterface, resources/game/BestiaryCombatant.kinterface,
  resources/game/BestiaryCell.kinterface      the enemy list, an entry page and one list row

The bestiary's order (resources/game/Bestiary.plist) and the starting parties
(resources/game/DefaultSaves.plist) are edited by hand. The pages are 240 x 114: they fill the menu's
page view, between the mode buttons and the footer. Text is in "pixChicago" 8. Running it twice
gives the same bytes. Run from anywhere: python3 scripts/make_status_content.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import (colour, image, interface, output_folder, picture, table, view, write_plist,  # noqa: E402
                         write_png)
from make_battle_screen_content import button, label, state  # noqa: E402
from screen_layout import fitted  # noqa: E402

PANEL = (0.05, 0.05, 0.2, 1.0)
BAR = (0.1, 0.1, 0.3, 1.0)
FLEXIBLE = 0x12
PAGE = (0, 0, 240, 114)

# The pages (their animator state names), each with the mode button it lights: a member's
# statistics, opened from the party panel, light none.
MODES = {'items': 'itemsButton', 'magic': 'magicButton', 'equip': 'equipmentButton', 'quests': 'logButton',
         'bestiary': 'logButton', 'options': 'optionsButton', 'status': None}
LIT = (0.35, 0.35, 0.7, 1.0)
MODE_BUTTONS = [('itemsButton', 'Items'), ('magicButton', 'Magic'), ('equipmentButton', 'Equip'),
                ('healAllButton', 'Heal'), ('logButton', 'Log'), ('optionsButton', 'Opts'),
                ('quitButton', 'Quit')]


def page(object_id, subviews):
    return view(object_id, PAGE, subviews=subviews, background=PANEL, autoresizingMask=FLEXIBLE)


def member_slot(i):
    x, y = (i % 2) * 120, (i // 2) * 56
    return [
        button('combatant%dButton' % i, (x + 2, y + 2, 116, 12), ''),
        view('combatant%dSpriteParentView' % i, (x + 2, y + 16, 32, 38)),
        label('combatant%dStatusLabel' % i, (x + 36, y + 18, 82, 24)),
    ]


def status_interface():
    modes = [button(name, (1 + i * 34, 1, 33, 12), title) for i, (name, title) in enumerate(MODE_BUTTONS)]
    slots = [view for i in range(4) for view in member_slot(i)]
    root = view('statusOverlay', (0, 0, 240, 160), background=(0.02, 0.02, 0.1, 1.0), autoresizingMask=FLEXIBLE,
                subviews=[
                    view('modeSelectorView', (0, 0, 240, 14), subviews=modes, background=BAR),
                    view('infoView', (0, 14, 240, 12), subviews=[
                        label('screenLabel', (4, 1, 90, 10)),
                        # Wide enough for the largest purse, "2147483647G", on one line.
                        view('moneyView', (98, 0, 72, 12),
                             subviews=[label('moneyView-label', (0, 1, 72, 10), alignment=2)]),
                        label('timeLabel', (176, 1, 60, 10), alignment=2),
                    ]),
                    view('statusView', (0, 28, 240, 112), subviews=slots),
                    view('pageView', (0, 28, 240, 114)),
                    view('footerView', (0, 142, 240, 18), subviews=[
                        button('dismissButton', (4, 2, 50, 14), 'Close'),
                        button('openButton', (95, 2, 50, 14), 'Open'),
                        button('backButton', (186, 2, 50, 14), 'Back'),
                    ], background=BAR),
                ])
    # The party panel shows on the main state only; a page covers it, takes its input and lights
    # its mode's button.
    plain = {name: {'backgroundColor': colour(PANEL)} for name, _ in MODE_BUTTONS}
    main = dict(plain, statusView={'alpha': 1.0, 'userInputEnabled': True}, pageView={'alpha': 0.0})
    states = {'main': state(main)}
    for mode, lit in MODES.items():
        entries = dict(plain, statusView={'alpha': 0.0, 'userInputEnabled': False}, pageView={'alpha': 1.0})
        if lit:
            entries[lit] = {'backgroundColor': colour(LIT)}
        states[mode] = state(entries)
    return interface(root, {'states': states})


def equipment_interface():
    places = []
    for i, place in enumerate(['weapon', 'armor', 'shield', 'helmet']):
        places.append(button(place + 'Button', (4, 32 + i * 16, 60, 14), place.capitalize()))
        places.append(label(place + 'Label', (70, 34 + i * 16, 166, 10)))
    return interface(page('equipmentView', [
        button('previousCombatantButton', (4, 2, 16, 14), '<'),
        label('combatantNameLabel', (24, 4, 100, 10)),
        button('nextCombatantButton', (128, 2, 16, 14), '>'),
        label('combatantStatusLabel', (150, 4, 86, 22)),
    ] + places + [
        button('optimizeButton', (4, 98, 70, 14), 'Optimize'),
        button('dismissButton', (186, 98, 50, 14), 'Done'),
    ]))


STATISTICS = ['strengthLabel', 'agilityLabel', 'intelligenceLabel', 'vitalityLabel', 'luckLabel',
              'attackLabel', 'defenseLabel', 'magicDefenseLabel', 'hitPercentageLabel', 'evadePercentageLabel',
              'experienceLabel', 'nextExperienceLabel']


def combatant_status_interface():
    rows = [label(name, (4 + (i // 6) * 118, 20 + (i % 6) * 12, 114, 10)) for i, name in enumerate(STATISTICS)]
    return interface(page('combatantStatusView', [
        button('previousCombatantButton', (4, 2, 16, 14), '<'),
        label('combatantNameLabel', (24, 4, 160, 10)),
        button('nextCombatantButton', (188, 2, 16, 14), '>'),
    ] + rows + [button('dismissButton', (186, 98, 50, 14), 'Done')]))


def quest_log_interface():
    return interface(page('questLogView', [
        table('questsTableView', (2, 2, 96, 110)),
        table('tasksTableView', (100, 2, 138, 110)),
    ]))


def quest_cell_interface():
    return interface(view('questCell', (0, 0, 96, 20), autoresizingMask=FLEXIBLE, subviews=[
        label('questTitleLabel', (4, 8, 88, 10), ''),
    ]))


def task_cell_interface():
    return interface(view('taskCell', (0, 0, 138, 20), autoresizingMask=FLEXIBLE, subviews=[
        image('completedImageView', (4, 6, 12, 12)),
        label('taskTitleLabel', (20, 8, 114, 10), ''),
    ]))


def row(object_id, title, controls, height=18):
    return view(object_id, (0, 0, 232, height),
                subviews=[label(object_id + '-label', (4, 4, 110, 10), title)] + controls)


# The controls end at CONTROLS_RIGHT: the column's scroll bar (6 wide) stands over its last points.
CONTROLS_RIGHT = 222
# A slider's track is its image (64 x 10) scaled to fit, and the knob's centre runs from half a
# knob inside one end of the slider to half a knob inside the other: with the slider exactly as
# large as its track, the knob stays on the track at both ends.
SLIDER_SIZE = (96, 15)


def slider(object_id):
    width, height = SLIDER_SIZE
    return view(object_id, (CONTROLS_RIGHT - width, 1.5, width, height), cls='KUSlider', minimumValue=0.0,
                maximumValue=1.0)


def switch(object_id):
    return view(object_id, (CONTROLS_RIGHT - 28, 2, 28, 14), cls='KUSwitch')


def row_button(object_id, width, title, y=2):
    return button(object_id, (CONTROLS_RIGHT - width, y, width, 14), title)


def options_interface():
    rows = [
        row('soundEffectsVolumeView', 'Sound', [slider('soundEffectsVolumeSlider')]),
        row('musicVolumeView', 'Music', [slider('musicVolumeSlider')]),
        row('textSpeedView', 'Text speed', [slider('textSpeedSlider')]),
        row('retroGraphicsView', '16-bit graphics', [switch('retroGraphicsSwitch')]),
        row('retroMusicView', 'Orchestral music', [switch('retroMusicSwitch')]),
        row('visibleMonstersView', 'Visible monsters', [switch('visibleMonstersSwitch')]),
        row('fullScreenView', 'Full screen', [switch('fullScreenSwitch')]),
        row('keyConfigurationView', 'Keys', [row_button('keyConfigurationButton', 68, 'Configure')]),
        row('achievementsView', 'Achievements', [row_button('achievementsButton', 68, 'Show')]),
        row('overscanView', 'Overscan', [row_button('overscanButton', 68, 'Adjust')]),
        row('interpolationView', 'Smoothing', [switch('interpolationSwitch')]),
        row('virtualControllerView', 'Touch pad', [switch('virtualControllerSwitch')]),
        row('debugGiveExperienceView', 'Debug: XP', [row_button('debugGiveExperienceButton', 88, '')]),
        row('debugGiveGoldView', 'Debug: gold', [row_button('debugGiveGoldButton', 88, '')]),
        row('debugGiveCaptureNetView', 'Debug: net', [row_button('debugGiveCaptureNetButton', 88, 'Add')]),
        row('debugDisableBattlesView', 'Debug: auto battle', [switch('debugDisableBattlesSwitch')]),
        row('debugPerformanceView', 'Debug: performance', [
            switch('debugPerformanceSwitch'),
            label('debugBuildTimeLabel', (4, 18, 150, 10)),
            row_button('editMapButton', 68, 'Copy map', y=18),
        ], height=34),
    ]
    return interface(page('optionsView', [
        view('optionsGroupScrollView', (4, 2, 232, 94), subviews=rows, cls='KUScrollView'),
        button('dismissButton', (186, 98, 50, 14), 'Done'),
    ]))


def bestiary_interface():
    return interface(page('bestiaryView', [
        label('headerLabel', (4, 3, 180, 10)),
        table('combatantsTableView', (2, 16, 236, 80)),
        button('dismissButton', (186, 98, 50, 14), 'Done'),
    ]))


def bestiary_combatant_interface():
    figures = ['attackLabel', 'defenseLabel', 'magicDefenseLabel', 'hitPercentageLabel', 'evadePercentageLabel',
               'experienceLabel', 'goldLabel']
    return interface(page('bestiaryCombatantView', [
        view('backgroundClipView', (128, 18, 108, 76), subviews=[image('backgroundImageView', (0, 0, 108, 76))]),
        view('combatantClipView', (128, 18, 108, 76), subviews=[image('combatantImageView', (30, 14, 48, 48))]),
        button('previousCombatantButton', (4, 2, 16, 14), '<'),
        label('nameLabel', (24, 4, 180, 10)),
        button('nextCombatantButton', (220, 2, 16, 14), '>'),
    ] + [label(name, (4, 20 + i * 11, 120, 10)) for i, name in enumerate(figures)] + [
        button('dismissButton', (186, 98, 50, 14), 'Done'),
    ]))


def bestiary_cell_interface():
    return interface(view('bestiaryCell', (0, 0, 236, 20), autoresizingMask=FLEXIBLE, subviews=[
        label('nameLabel', (4, 5, 228, 10)),
    ]))


INTERFACES = {
    'Status.kinterface': fitted(status_interface),
    'Equipment.kinterface': equipment_interface,
    'CombatantStatus.kinterface': combatant_status_interface,
    'QuestLog.kinterface': quest_log_interface,
    'QuestCell.kinterface': quest_cell_interface,
    'TaskCell.kinterface': task_cell_interface,
    'Options.kinterface': options_interface,
    'Bestiary.kinterface': bestiary_interface,
    'BestiaryCombatant.kinterface': bestiary_combatant_interface,
    'BestiaryCell.kinterface': bestiary_cell_interface,
}


def check_box(checked):
    """12 x 12: a light frame, with a green tick when checked."""
    tick = {(2, 6), (3, 7), (4, 8), (5, 7), (6, 6), (7, 5), (8, 4), (9, 3)}

    def pixel(x, y):
        if x in (0, 11) or y in (0, 11):
            return (220, 220, 230, 255)
        if checked and ((x, y) in tick or (x, y - 1) in tick):
            return (90, 220, 110, 255)
        return (20, 20, 40, 255)
    return picture(12, 12, pixel)


def main():
    output = output_folder()
    for name, make in INTERFACES.items():
        write_plist(os.path.join(output, name), make())
    for name, checked in (('Checked.png', True), ('Unchecked.png', False)):
        write_png(os.path.join(output, name), check_box(checked))


if __name__ == '__main__':
    main()
