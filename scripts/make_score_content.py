#!/usr/bin/env python3
"""Writes the score platform's configuration:

  resources/ScorePlatform.plist   "achievements", "leaderboards" and "privileges"

Every achievement carries each key the game reads ("name", "remoteIdentifier", "icon", "title",
"text", "isHidden"); some values are keyed by platform ({"common", "gamecenter"}) to show that the
service's own wording wins where it differs. Icons are named here; their images come later.
The output depends on nothing but this file: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_score_content.py [output folder]
"""
import os
import plistlib
import sys

REMOTE_PREFIX = 'com.kolvex.demo.'

# identifier -> (name, title, text, hidden). An empty title or text shows the name.
ACHIEVEMENTS = {
    'chapter1.stick': ('Stick', 'A Trusty Stick', 'Found the stick in the village.', False),
    'chapter1.complete': ('Chapter 1', '', 'Finished the first chapter.', False),
    'chapter2.complete': ('Chapter 2', '', 'Finished the second chapter.', True),
    'chapter3.complete': ('Chapter 3', '', 'Finished the third chapter.', True),
    'game.complete': ('The End', 'Hero of the Realm', 'Finished the game.', True),
    '1craft': ('First Craft', '', 'Crafted an item.', False),
    '20crafts': ('Apprentice', '', 'Crafted 20 items.', False),
    '50crafts': ('Journeyman', '', 'Crafted 50 items.', False),
    '100crafts': ('Master Crafter', '', 'Crafted 100 items.', True),
}

# Where the service shows its own wording (the completion banner is short).
SERVICE_TEXT = {
    'game.complete': 'Saw the story to its end.',
    '100crafts': 'Crafted a hundred items.',
}

LEADERBOARDS = {
    'playtime': {
        'name': 'Fastest Finish',
        'remoteIdentifier': REMOTE_PREFIX + 'leaderboard.playtime',
        'icon': 'LeaderboardPlaytime',
        'title': '',
        'text': 'Shortest time to finish the game, in tenths of a second.',
        'remoteValueMultiplier': 10.0,
    },
}


def achievement_entry(identifier):
    name, title, text, hidden = ACHIEVEMENTS[identifier]
    entry = {
        'name': name,
        'remoteIdentifier': REMOTE_PREFIX + identifier,
        'icon': 'Achievement_' + identifier.replace('.', '_'),
        'title': title,
        'text': text,
        'isHidden': hidden,
    }
    if identifier in SERVICE_TEXT:
        entry['text'] = {'common': text, 'gamecenter': SERVICE_TEXT[identifier]}
    return entry


def configuration():
    return {
        'achievements': {identifier: achievement_entry(identifier) for identifier in ACHIEVEMENTS},
        'leaderboards': LEADERBOARDS,
        'privileges': {'multiplayer': {'enabled': False}},
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'resources')
    os.makedirs(output, exist_ok=True)
    with open(os.path.join(output, 'ScorePlatform.plist'), 'wb') as handle:
        plistlib.dump(configuration(), handle, fmt=plistlib.FMT_XML, sort_keys=True)


if __name__ == '__main__':
    main()
