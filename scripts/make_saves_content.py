#!/usr/bin/env python3
"""Writes the content of saving and respawning:

  resources/VillageRespawn.lua   the village's respawn point, set as the party arrives
                                 (imported by DerwentVillage.lua and its chapter-2 variant)

Running it twice gives the same bytes. Run from anywhere:
python3 scripts/make_saves_content.py [output folder]
"""
import os
import shutil
import sys


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'resources')
    os.makedirs(output, exist_ok=True)
    shutil.copyfile(os.path.join(here, 'saves', 'VillageRespawn.lua'), os.path.join(output, 'VillageRespawn.lua'))


if __name__ == '__main__':
    main()
