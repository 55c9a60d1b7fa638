#!/usr/bin/env python3
"""Writes the score platform's screens and its icons:

  resources/engine/Achievement.kinterface        one achievement (icon, title, text)
  resources/engine/AchievementPopup.kinterface   the banner shown when one is unlocked
  resources/engine/ScorePlatform.kinterface      the leaderboard screen
  resources/engine/Achievements.kinterface       the list of achievements
  resources/engine/ScoreCell.kinterface          one row of the leaderboard
  resources/game/Achievement_*.png, LeaderboardPlaytime.png, ScorePlatformMoreScores.png,
                                          ScorePlatformButton.png, ScorePlatformButtonFocused.png
                                          (the focused button framed in gold, as on the other
                                          screens)

The configuration, resources/game/ScorePlatform.plist ("achievements", "leaderboards" and
"privileges"), is edited by hand: every achievement carries each key the game reads ("name",
"remoteIdentifier", "icon", "title", "text", "isHidden"); some values are keyed by platform
({"common", "gamecenter"}) to show that the service's own wording wins where it differs.
Screens are laid out for the game's 240 x 160 picture in the pixel font; icons are 24 x 24
emblems drawn from each identifier's colour, one for each "icon" the configuration names.
The output depends on nothing but this file and the configuration: running it twice gives the
same bytes.
Run from anywhere: python3 scripts/make_score_content.py [output folder]
"""
import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_kit  # noqa: E402
from content_kit import (WHITE, image, interface, output_folder, read_plist, resource, view,  # noqa: E402
                         write_plist, write_png)
from screen_layout import fitted  # noqa: E402

# ---- Interface files ----

FONT = 'Pixel'
GOLD = (1.0, 0.84, 0.35, 1.0)
GREY = (0.7, 0.7, 0.75, 1.0)
# Flexible width and height (the window's size changes the screen's, not its layout).
FLEXIBLE = 0x12

label = functools.partial(content_kit.label, font=FONT, alignment=0)
# The focused button (highlighted while the keys or a pad drive the focus) is framed in gold.
BUTTON_IMAGES = {'Normal': 'ScorePlatformButton.png', 'Highlighted': 'ScorePlatformButtonFocused.png',
                 'Selected': 'ScorePlatformButtonFocused.png'}
button = functools.partial(content_kit.button, font=FONT, images=BUTTON_IMAGES)


# The game's picture, one achievement's row (also the popup's banner) and one score row.
PICTURE = (240, 160)
# Rows keep the screens' row heights (36 for scores, 64 for achievements).
ACHIEVEMENT = (0, 0, 224, 56)
SCORE_CELL = (224, 36)


def achievement_interface():
    return interface(view('achievementView', ACHIEVEMENT, background=(0.08, 0.08, 0.16, 1.0), subviews=[
        image('iconImageView', (8, 16, ICON_SIZE, ICON_SIZE)),
        label('titleLabel', (40, 10, 176, 12), text_colour=GOLD),
        label('textLabel', (40, 26, 176, 24), text_colour=WHITE),
    ]))


def achievement_popup_interface():
    return interface(view('achievementPopup', (0, 0) + PICTURE, autoresizingMask=FLEXIBLE, subviews=[
        view('achievementParentView', ((PICTURE[0] - ACHIEVEMENT[2]) // 2, 4) + ACHIEVEMENT[2:],
             isUserInputEnabled=False),
    ]))


def score_platform_interface():
    return interface(view('scorePlatform', (0, 0) + PICTURE, background=(0, 0, 0, 1),
                          autoresizingMask=FLEXIBLE, subviews=[
        label('leaderboardNameLabel', (8, 4, 224, 12), text_colour=GOLD, alignment=1),
        # Each title on one line: the board's name ("Fastest Finish" is 78 points in the pixel
        # font) takes the room the scope's ("Friends", the longest, 40) does not need.
        button('leaderboardButton', (8, 18, 88, 16), ''),
        button('leaderboardMaskButton', (100, 18, 52, 16), 'Global'),
        button('achievementsButton', (156, 18, 76, 16), 'Achievements'),
        view('leaderboardTable', (8, 38, SCORE_CELL[0], 94), background=(0.05, 0.05, 0.1, 1.0), cls='KUTableView'),
        image('moreScoresImageView', (112, 135, 16, 8), 'ScorePlatformMoreScores.png'),
        button('backButton', (8, 142, 56, 14), 'Back'),
    ]))


def achievements_interface():
    return interface(view('achievements', (0, 0) + PICTURE, background=(0, 0, 0, 1),
                          autoresizingMask=FLEXIBLE, subviews=[
        label('achievementsLabel', (8, 4, 224, 12), 'Achievements', text_colour=GOLD, alignment=1),
        view('achievementsTableView', ((PICTURE[0] - ACHIEVEMENT[2]) // 2, 20, ACHIEVEMENT[2], 118),
             background=(0.05, 0.05, 0.1, 1.0), cls='KUTableView'),
        button('backButton', (8, 142, 56, 14), 'Back'),
    ]))


def score_cell_interface():
    return interface(view('scoreCell', (0, 0) + SCORE_CELL, subviews=[
        view('backgroundView', (0, 0) + SCORE_CELL, background=(0, 0, 0, 0)),
        view('selectedBackgroundView', (0, 0) + SCORE_CELL, background=(0.25, 0.3, 0.55, 1.0)),
        label('rankLabel', (4, 4, 24, 12), text_colour=GOLD),
        label('nameLabel', (30, 4, 120, 12)),
        label('userNameLabel', (30, 20, 120, 12), text_colour=GREY),
        label('scoreLabel', (150, 4, 70, 12), alignment=2),
    ]))


INTERFACES = {
    'Achievement.kinterface': achievement_interface,
    # The whole-screen ones keep their design whole in the middle of a window of another shape.
    'AchievementPopup.kinterface': fitted(achievement_popup_interface),
    'ScorePlatform.kinterface': fitted(score_platform_interface),
    'Achievements.kinterface': fitted(achievements_interface),
    'ScoreCell.kinterface': score_cell_interface,
}

# ---- Icons ----

ICON_SIZE = 24


def icon_colour(identifier):
    """A steady colour per identifier (no hash randomisation: a sum of the bytes)."""
    seed = sum((i + 1) * b for i, b in enumerate(identifier.encode()))
    return (96 + seed * 37 % 160, 96 + seed * 59 % 160, 96 + seed * 83 % 160, 255)


def emblem(fill):
    """A round medal: a dark rim, the fill, a light spot up left."""
    rim, spot, clear = (40, 32, 24, 255), (255, 255, 230, 255), (0, 0, 0, 0)
    centre, rows = (ICON_SIZE - 1) / 2.0, []
    for y in range(ICON_SIZE):
        row = []
        for x in range(ICON_SIZE):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            s = ((x - centre + 4) ** 2 + (y - centre + 4) ** 2) ** 0.5
            row.append(clear if d > 11.5 else rim if d > 9.5 else spot if s < 2.5 else fill)
        rows.append(row)
    return rows


def more_scores_arrow():
    ink, clear = (255, 215, 90, 255), (0, 0, 0, 0)
    return [[ink if abs(x - 7.5) <= 7.5 - 2 * y else clear for x in range(16)] for y in range(8)]


def button_face():
    """A flat blue face with a lighter top edge and a darker bottom edge."""
    top, face, bottom = (90, 110, 180, 255), (42, 52, 92, 255), (20, 24, 48, 255)
    return [[top if y == 0 else bottom if y == 15 else face for _ in range(16)] for y in range(16)]


def focused_button_face():
    """The same face inside the gold edge that marks the focus on the application's screens."""
    gold, face = (249, 175, 20, 255), (42, 52, 92, 255)
    return [[gold if x in (0, 15) or y in (0, 15) else face for x in range(16)] for y in range(16)]


def icons(configuration):
    images = {}
    for group in ('achievements', 'leaderboards'):
        for identifier, entry in configuration.get(group, {}).items():
            images[entry['icon']] = emblem(icon_colour(identifier))
    images['ScorePlatformMoreScores.png'] = more_scores_arrow()
    images['ScorePlatformButton.png'] = button_face()
    images['ScorePlatformButtonFocused.png'] = focused_button_face()
    return images


def main():
    output = output_folder()
    configuration = read_plist(resource('ScorePlatform.plist'))
    for name, make in INTERFACES.items():
        write_plist(os.path.join(output, name), make())
    for name, rows in icons(configuration).items():
        write_png(os.path.join(output, name), rows)


if __name__ == '__main__':
    main()
