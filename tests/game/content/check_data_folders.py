#!/usr/bin/env python3
"""Checks where the game keeps its data when only XDG_DATA_HOME says where (no HOME, no
KVX_*_DIR override): everything under "$XDG_DATA_HOME/Kolvex/", the settings file
"Settings.plist" in the local store that stands in for the cloud key-value store
("CloudStore/", which takes over the Library folder's files once written), with the defaults
the game writes at start, and the Library folder made beside it. The run plays a new game to
its first automatic save, a Library file too, so the store keeps it beside the settings.

  check_data_folders.py XDG_DATA_HOME
"""
import os
import plistlib
import sys


def stored_bytes(path):
    """A file as the store keeps it: its bytes ("data") with the time of the write."""
    with open(path, 'rb') as handle:
        entry = plistlib.load(handle)
    if not isinstance(entry.get('data'), bytes):
        sys.exit('%s is not a store entry: %s' % (path, sorted(entry)))
    return entry['data']


def main():
    root = sys.argv[1]
    made = sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, folders, files in os.walk(root) for name in folders + files)
    outside = [path for path in made if not path.startswith('Kolvex')]
    if outside:
        sys.exit('written outside "Kolvex/": %s' % outside)
    settings = os.path.join(root, 'Kolvex', 'CloudStore', 'Settings.plist')
    if not os.path.isfile(settings):
        sys.exit('no "Kolvex/CloudStore/Settings.plist" among %s' % made)
    values = plistlib.loads(stored_bytes(settings))
    for key in ('letterDuration', 'visibleMonstersEnabled', 'useFullScreen', '16BitEnabled',
                'orchestralMusicEnabled'):
        if key not in values:
            sys.exit('"Settings.plist" lacks the default "%s": %s' % (key, sorted(values)))
    if not os.path.isdir(os.path.join(root, 'Kolvex', 'Library')):
        sys.exit('no "Kolvex/Library" folder among %s' % made)
    saves = sorted(path for path in made if os.path.basename(path).startswith('save'))
    wanted = os.path.join('Kolvex', 'CloudStore', 'save-1.plist')
    if saves != [wanted]:
        sys.exit('the saves are %s, wanted %s' % (saves, [wanted]))
    if b'DerwentVillage.ktilemap' not in stored_bytes(os.path.join(root, wanted)):
        sys.exit('the automatic save does not hold the village')
    print('data under %s/Kolvex: %s' % (root, made))


if __name__ == '__main__':
    main()
