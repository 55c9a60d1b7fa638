#!/usr/bin/env python3
"""The game started on a copy of its resources with one file damaged, a case at a time.

  check_damaged_files.py PROGRAM RESOURCES ROAD_REPLAY WORK [CASE...]

Each case damages one file of the copy (emptied, filled with noise, cut in half, at a tenth or at
nine tenths of its length, replaced by a folder, by a link to an endless device, by a named pipe,
by a link to itself or to nowhere, by a valid property list of another kind, or removed, before the start or by
the replay itself between the moment the game listed it and the moment it reads it; the title's
demonstration by a save that reads but holds no party; a file of the save store, named
"store/NAME", the same ways), then plays the main road's first replay (ROAD_REPLAY,
tests/fixtures/road/road1-keyboard.replay) up to the stage where the game needs that file, or
leaves the title idle until its demonstration is due, or continues the save the intact game made
on the world map (the road played there first, once) and saves again from the status menu,
takes a frame, then answers the keys: Escape for the file's alert, and, once the game is at
rest, Return twice, the menu key and Escape (on the save menu the menu key and Escape), one of
which must change the screens, an alert, the focus or the hero's place; then it quits, and the
game saves as it quits. Every run must end by itself with status 0 (never a signal, never a
sanitizer report), name the damaged file once in a line on standard error, show a frame that is
neither blank nor all black or white, answer the keys, leave its settings written at the exit,
and write no save from the broken state (each case says what may be there); the save
afterwards, written again or refused, holds every item, spell, member, quest step and variable
held before: by the game at rest before the keys (else by the save then in the store), and for
a continued case by the save made before the damage. One more run puts the save store's folder
inside the Library folder and plays a new game to its automatic save, which must land there.
Exits 0 when every case holds, else 1 with the failures listed; CASE names run only those."""
import json
import os
import plistlib
import random
import shutil
import stat
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import content_kit  # noqa: E402  the PNG reader the content generators use

TIMEOUT = 600

# The passes of the road's replay by which the game has needed each file: the title screen,
# the chosen chapter's opening (and its first automatic save), the priest's save screen, the
# world map and the first battle there.
TITLE = 300
NEW_GAME = 700
# The chapter list, all labels (the road's shot of it is at pass 390).
CHAPTERS = 390
PRIEST = 3140
WORLD_MAP = 3600
BATTLE = 4140
# In the shop, its screen open (the road's shot of it is at pass 1741).
SHOP = 1760
# The save menu lists its rows when the title's Return opens it (pass 241); its first row is
# chosen at pass 306. A file of the save store removed in between is gone when it is read.
SAVE_MENU_LISTED = 280
CONTINUE_CHOSEN = 380
# Not a pass of the road: the title is left alone, no key pressed, until its demonstration has
# had its five idle seconds, then the game quits.
IDLE_TITLE = 'idle'
IDLE_TITLE_QUIT = 900


def cloud_entry(cloud, name):
    """The bytes an entry of the local cloud store holds, or None."""
    path = os.path.join(cloud, name)
    if not os.path.exists(path):
        return None
    with open(path, 'rb') as f:
        entry = plistlib.load(f)
    return entry.get('data') if isinstance(entry, dict) else None


def saved_game(cloud, name='save-1.plist'):
    """A save in the store (saves are JSON property lists) as a dictionary, or None."""
    data = cloud_entry(cloud, name)
    if data is None:
        return None
    try:
        save = json.loads(data.decode('utf-8', 'replace').rstrip('\0'))
    except ValueError:
        return None
    return save if isinstance(save, dict) else None


def saved_map(cloud, name):
    """The map of a save in the store, or None."""
    if cloud_entry(cloud, name) is None:
        return None
    save = saved_game(cloud, name)
    return save.get('map') if save is not None else '<not a save>'


def no_automatic_save(cloud):
    if cloud_entry(cloud, 'save-1.plist') is not None:
        return 'an automatic save was written (map %r)' % saved_map(cloud, 'save-1.plist')
    return None


def automatic_save_in_the_village(cloud):
    where = saved_map(cloud, 'save-1.plist')
    if where is None:
        return 'no automatic save: the keyboard did not start the game'
    if 'DerwentVillage' not in where:
        return 'the automatic save is on %r, not in the village' % where
    return None


def no_slot_save(cloud):
    if cloud_entry(cloud, 'save1.plist') is not None:
        return 'the first slot was written'
    return automatic_save_in_the_village(cloud)


def automatic_save_on_the_world_map(cloud):
    where = saved_map(cloud, 'save-1.plist')
    if where is None or 'WorldMap' not in where:
        return 'the automatic save is on %r: the party never reached the world map' % where
    return None


def anything(cloud):
    return None


def automatic_save_kept_as_it_was(cloud):
    """The automatic save that could not be read is neither replaced nor written over."""
    path = os.path.join(cloud, 'save-1.plist')
    if os.path.exists(path) or (os.path.lexists(path) and not os.path.islink(path)):
        return 'an automatic save was written over the damaged one'
    return None


# A property list that reads, of another kind than the damaged file: the item table.
OTHER_KIND = 'ItemLibrary.plist'

# Not a pass of the road: the game continued from the save the intact game made on the world map
# (the road played to WORLD_MAP first, once for every such case), then saved from the status
# menu: the title's Return opens the save menu, whose first row continues the automatic save;
# "menu" (M) opens the status menu, six steps right reach "Quit", Return opens "Save and Quit"
# and Return takes "Quick save", back to the title. Escape comes before each step: it answers a
# damaged file's alert (its one button is the cancel one) and does nothing where none shows.
CONTINUED = 'continued'
CONTINUED_REPLAY = [
    (200, 'key down Escape'), (204, 'key up Escape'), (240, 'key down Return'), (245, 'key up Return'),
    (305, 'key down Return'), (310, 'key up Return'), (580, 'key down Escape'), (584, 'key up Escape'),
    (611, 'key down M'), (615, 'key up M')] + [
    (pass_, 'key %s Right' % way) for step in range(6) for pass_, way in ((676 + 15 * step, 'down'),
                                                                          (680 + 15 * step, 'up'))] + [
    (776, 'key down Return'), (780, 'key up Return'), (836, 'key down Return'), (840, 'key up Return')]
CONTINUED_SHOT = 1000
# Where the save the continued cases start from is made, and the files of the store it leaves.
BEFORE_SAVE = 'save-before-damage'
SAVE_FILES = ('save-1.plist', 'save1.plist', 'saveMetadata.plist')


def holdings(save):
    """What a save holds that the player made: items (carried and worn), members, each member's
    spells, quest steps and game variables, each as a (what, name) pair."""
    party = save.get('party') or {}
    held = set()
    for entry in (party.get('inventory') or {}).get('items') or []:
        held.add(('item', entry.get('item')))
    for name, member in (party.get('allCombatants') or {}).items():
        held.add(('member', name))
        for spell in member.get('spells') or []:
            held.add(('spell of ' + name, spell))
        for slot in ('weapon', 'armor', 'shield', 'helmet'):
            if member.get(slot):
                held.add((slot + ' of ' + name, member[slot]))
    for quest in save.get('quests') or []:
        for step in quest.get('steps') or []:
            held.add(('quest step', '%s: %s' % (quest.get('title'), step)))
    for key, value in (save.get('gameVariables') or {}).items():
        # The play time grows with every save; every other variable stays as the game left it.
        held.add(('variable', key if key == 'playTime' else '%s = %s' % (key, json.dumps(value, sort_keys=True))))
    return held


def save_holds_everything(before):
    """The automatic save after the run (written again or refused) holds every item, member,
    spell, quest step and variable the save before the damage held."""
    def check(cloud):
        after = saved_game(cloud)
        if after is None:
            return 'the save made before the damage is gone'
        lost = sorted(holdings(before) - holdings(after))
        if lost:
            return 'the save lost what the one before held: %s' % ', '.join('%s %s' % pair for pair in lost[:12])
        return None
    return check


def damage(path, kind, work, resources):
    """Damages one file in place; kinds a player's disk may show."""
    with open(path, 'rb') as f:
        original = f.read()
    os.remove(path)
    if kind.startswith('gone@'):
        # Left in place: the replay removes it while the game runs.
        with open(path, 'wb') as f:
            f.write(original)
        return
    if kind == 'empty':
        open(path, 'wb').close()
    elif kind == 'noise':
        noise = random.Random(path.encode()).randbytes(max(len(original), 64))
        with open(path, 'wb') as f:
            f.write(noise)
    elif kind in ('half', 'cut10', 'cut90'):
        tenths = {'half': 5, 'cut10': 1, 'cut90': 9}[kind]
        with open(path, 'wb') as f:
            f.write(original[:len(original) * tenths // 10])
    elif kind == 'other':
        other = [os.path.join(root, OTHER_KIND) for root, _, files in os.walk(resources) if OTHER_KIND in files]
        shutil.copyfile(other[0], path)
    elif kind == 'loop':
        os.symlink(os.path.basename(path), path)
    elif kind == 'dangling':
        os.symlink('nowhere-' + os.path.basename(path), path)
    elif kind == 'gone':
        pass
    elif kind == 'folder':
        os.makedirs(path)
    elif kind in ('zeros', 'urandom'):
        os.symlink('/dev/zero' if kind == 'zeros' else '/dev/urandom', path)
    elif kind == 'pipe':
        os.mkfifo(path)
    elif kind == 'partyless':
        # A property list that reads, but a save whose marching order names no member it holds.
        with open(path, 'w') as f:
            f.write('{"map": "DerwentVillage.ktilemap", "party": {"allCombatants": {}, '
                    '"activeCombatants": ["Harlo"]}}')
    elif kind == 'unreadable':
        with open(path, 'wb') as f:
            f.write(original)
        os.chmod(path, 0)
    else:
        raise ValueError(kind)


# (file, damage, the pass to quit at, what the cloud store may hold after the run[, the pass of
# the frame checked, when not the last])
CASES = [
    ('Noto Sans.ttf', 'folder', TITLE, anything),
    ('Noto Sans.ttf', 'zeros', TITLE, anything),
    ('Noto Sans.ttf', 'pipe', TITLE, anything),
    ('pixChicago-8.kfi', 'urandom', NEW_GAME, automatic_save_in_the_village),
    ('pixChicago-8.png', 'folder', NEW_GAME, automatic_save_in_the_village),
    ('KeyBindings.plist', 'half', NEW_GAME, automatic_save_in_the_village),
    ('DefaultSaves.plist', 'noise', NEW_GAME, no_automatic_save),
    ('DerwentVillage.ktilemap', 'empty', NEW_GAME, no_automatic_save),
    ('DerwentVillage.ktilemap', 'half', NEW_GAME, no_automatic_save),
    ('DerwentVillage.lua', 'folder', NEW_GAME, automatic_save_in_the_village),
    ('SaveManagerView.kinterface', 'noise', PRIEST, no_slot_save),
    ('WorldMap.ktilemap', 'noise', WORLD_MAP, automatic_save_in_the_village),
    ('Battle.kinterface', 'half', BATTLE, automatic_save_on_the_world_map),
    ('EnemySlime.plist', 'noise', BATTLE, automatic_save_on_the_world_map),
    ('AttractMode.plist', 'partyless', IDLE_TITLE, no_automatic_save),
    # Fonts: every text falls back to a font that draws, the file named.
    ('pixChicago-8.kfi', 'cut90', NEW_GAME, automatic_save_in_the_village, CHAPTERS),
    ('pixChicago-8.kfi', 'loop', NEW_GAME, automatic_save_in_the_village, CHAPTERS),
    # Interface files: the screen is not shown and the game goes on where it was.
    ('Battle.kinterface', 'loop', BATTLE, automatic_save_on_the_world_map),
    ('Battle.kinterface', 'gone', BATTLE, automatic_save_on_the_world_map),
    ('Shop.kinterface', 'cut10', SHOP, automatic_save_in_the_village),
    ('Shop.kinterface', 'other', SHOP, automatic_save_in_the_village),
    # The village map named as itself, not as the new game's save.
    ('DerwentVillage.ktilemap', 'loop', NEW_GAME, no_automatic_save),
    # The village's tile-set picture: the village is not opened black; the picture is named.
    ('Town.png', 'cut10', NEW_GAME, no_automatic_save),
    # An enemy record of another kind gives no battle.
    ('EnemySlime.plist', 'other', BATTLE, automatic_save_on_the_world_map),
    # The village's picture cut while the title waits: no demonstration starts on a black map;
    # the title stays, the picture named.
    ('Town.png', 'half', IDLE_TITLE, no_automatic_save),
    # The hero's picture gone, a link to itself, a link to nowhere: named, not a black box all game.
    ('Harlo.png', 'gone', NEW_GAME, automatic_save_in_the_village),
    ('Harlo.png', 'loop', NEW_GAME, automatic_save_in_the_village),
    ('Harlo.png', 'dangling', NEW_GAME, automatic_save_in_the_village),
    # Gone, or a link to itself or to nowhere, of the kinds a reader once passed over in silence:
    # the hero's sprite, the village's map, the shipped keys (the engine's own play the road), the
    # script every map falls back on, the fallback font family.
    ('Harlo.ksprite', 'gone', NEW_GAME, automatic_save_in_the_village),
    ('DerwentVillage.ktilemap', 'gone', NEW_GAME, no_automatic_save),
    ('KUResponderDefaultActionKeyMappings.plist', 'gone', NEW_GAME, automatic_save_in_the_village),
    ('Common.lua', 'dangling', NEW_GAME, anything),
    ('Noto Sans.ttf', 'loop', TITLE, anything),
    ('Noto Sans.ttf', 'gone', TITLE, anything),
    # The hero's sprite and a font's glyph table of another kind: named, the game goes on.
    ('Harlo.ksprite', 'cut10', NEW_GAME, automatic_save_in_the_village),
    ('pixChicago-8.kfi', 'other', NEW_GAME, automatic_save_in_the_village, CHAPTERS),
    # The automatic save in the store: a loop, and one removed once the menu listed it.
    ('store/save-1.plist', 'loop', CONTINUE_CHOSEN, automatic_save_kept_as_it_was),
    ('store/save-1.plist', 'gone@%d' % SAVE_MENU_LISTED, CONTINUE_CHOSEN, automatic_save_kept_as_it_was),
    # A picture drawn every frame of the save menu: named once, the menu left after one "OK".
    ('ContinueGameBackground.png', 'cut10', NEW_GAME, automatic_save_in_the_village),
    # The data tables: named, and no save is written from a game that lost the player's things.
    ('ItemLibrary.plist', 'cut10', NEW_GAME, no_automatic_save),
    ('SpellLibrary.plist', 'empty', NEW_GAME, no_automatic_save),
    # The program every quad of the road is drawn with, its vertex shader of another file's bytes
    # and its fragment shader unreadable: named, the engine's own draws.
    ('kvx_0015_v.shader', 'other', NEW_GAME, automatic_save_in_the_village),
    ('kvx_0015_f.shader', 'unreadable', NEW_GAME, automatic_save_in_the_village),
    # The shipped key table cut: named once, and the engine's own keys play the road, so the
    # automatic save lands in the village.
    ('KUResponderDefaultActionKeyMappings.plist', 'half', NEW_GAME, automatic_save_in_the_village),
    # The village's script emptied, a bundle cut at the start, the demonstration's table cut.
    ('Common.lua', 'empty', NEW_GAME, anything),
    ('bundleMain.kbundle', 'cut90', TITLE, anything),
    ('AttractMode.plist', 'cut10', IDLE_TITLE, no_automatic_save),
    # Continued from a save the game made on the world map, then saved again: the data tables and
    # the world map's tile-set table damaged, and the save after holds everything the one before
    # held.
    ('ItemLibrary.plist', 'cut10', CONTINUED, save_holds_everything),
    ('SpellLibrary.plist', 'other', CONTINUED, save_holds_everything),
    ('Levels.plist', 'other', CONTINUED, save_holds_everything),
    ('Overworld.plist', 'other', CONTINUED, save_holds_everything),
]

# Not a damaged file: the save store's folder set inside the Library folder.
STORE_INSIDE_LIBRARY = 'store-inside-library'


def frame_failure(path):
    """What is wrong with a frame the player would see: missing, blank, all black or all white."""
    try:
        rows = content_kit.read_png(path)
    except (OSError, ValueError) as error:
        return 'no frame: %s' % error
    pixels = [pixel[:3] for row in rows[::2] for pixel in row[::2]]
    if not pixels:
        return 'an empty frame'
    counts = {}
    for pixel in pixels:
        counts[pixel] = counts.get(pixel, 0) + 1
    top, share = max(counts.items(), key=lambda item: item[1])
    black = sum(count for pixel, count in counts.items() if max(pixel) < 24) / len(pixels)
    white = sum(count for pixel, count in counts.items() if min(pixel) > 232) / len(pixels)
    if share / len(pixels) > 0.9:
        return 'the frame is %d %% one colour %s' % (100 * share // len(pixels), top)
    if black > 0.9 or white > 0.9:
        return 'the frame is %d %% black and %d %% white' % (100 * black, 100 * white)
    return None


# After its stage every run answers the keys, passes counted from its end: Escape answers a
# damaged file's alert (and does nothing where none shows), two dumps with no key between them
# show the game has come to rest, then the probe's keys, each followed by a dump. One of those
# keys must change what the player sees: a line of the opening passed, a menu opened or closed on
# the map, the chapter list opened on the title, a command taken in a battle or a shop. Return
# twice, the menu key (M) and Escape, except on the save menu, where a confirm would start a game
# and write the store the case checks: there the menu key and Escape, which leaves the menu.
PROBE_KEYS = ('Return', 'Return', 'M', 'Escape')
PROBE_KEYS_AT_STAGE = {CONTINUE_CHOSEN: ('M', 'Escape')}
PROBE_KEY_PASSES = 50


def probe_keys(last_pass):
    return PROBE_KEYS_AT_STAGE.get(last_pass, PROBE_KEYS)


def key_probe(start, keys):
    """The probe's lines from the pass after the run's stage, and its quit."""
    steps = [(2, 'key down Escape'), (6, 'key up Escape'), (80, 'dump at-rest.json'), (120, 'dump before-keys.json')]
    for index, key in enumerate(keys):
        at = 122 + PROBE_KEY_PASSES * index
        steps += [(at, 'key down ' + key), (at + 4, 'key up ' + key), (at + 48, 'dump after-key-%d.json' % (index + 1))]
    quit_at = 122 + PROBE_KEY_PASSES * len(keys)
    return ['%d %s' % (start + at, what) for at, what in steps] + ['%d quit' % (start + quit_at)]


def released(lines, at):
    """A key-up at the pass for every key still held at the end of the lines."""
    held = []
    for line in lines:
        parts = line.split()
        if parts[1:3] == ['key', 'down'] and parts[3] not in held:
            held.append(parts[3])
        elif parts[1:3] == ['key', 'up'] and parts[3] in held:
            held.remove(parts[3])
    return ['%d key up %s' % (at, key) for key in held]


def dump_of(home, name):
    """A dump the run wrote, or None."""
    try:
        with open(os.path.join(home, name), 'rb') as f:
            state = json.loads(f.read().decode('utf-8', 'replace').rstrip('\0'))
    except (OSError, ValueError):
        return None
    return state if isinstance(state, dict) else None


def screen_of(state):
    """What a dump shows the player: the screens, an alert, the focus, the running game's map and
    place."""
    game = state.get('game') if isinstance(state.get('game'), dict) else {}
    return (json.dumps(state.get('controllers'), sort_keys=True), state.get('alert'), state.get('firstResponder'),
            game.get('map'), json.dumps(game.get('location'), sort_keys=True))


def keys_answered(home, keys):
    """The game at rest before the keys, and changed by one of them."""
    seen = {}
    after_keys = tuple('after-key-%d' % (index + 1) for index in range(len(keys)))
    for name in ('at-rest', 'before-keys') + after_keys:
        state = dump_of(home, name + '.json')
        if state is None:
            return 'the game did not reach its next screen: no dump %s' % name
        seen[name] = screen_of(state)
    if seen['at-rest'] != seen['before-keys']:
        return 'the game was not at rest before the keys: %r, then %r' % (seen['at-rest'], seen['before-keys'])
    if all(seen[name] == seen['before-keys'] for name in after_keys):
        return 'no key changed anything: %r' % (seen['before-keys'],)
    return None


def game_at_rest(home):
    """What a save written when the run came to rest, before the keys, would hold: the running
    game as the dump gives it, else the automatic save in the store; None while the store holds
    no automatic save (a game that never saved has nothing a later save could lose)."""
    state = dump_of(home, 'at-rest.json') or {}
    entry = (state.get('saves') or {}).get('save-1.plist')
    if not isinstance(entry, dict) or not isinstance(entry.get('save'), dict):
        return None
    return state['game'] if isinstance(state.get('game'), dict) else entry['save']


def case_name(case):
    return '%s-%s' % (case[0].replace(' ', '_').replace('/', '_'), case[1])


def truncated_replay(replay, last_pass, removals=(), frame_pass=None):
    """The replay's keys up to a pass (absolute passes, no shots or dumps), the removals
    ((pass, path) pairs), a frame (at the last pass unless told), then a quit."""
    if last_pass == IDLE_TITLE:
        return '\n'.join(['%d shot frame.png' % (IDLE_TITLE_QUIT - 1)] + key_probe(IDLE_TITLE_QUIT, PROBE_KEYS)) + '\n'
    if last_pass == CONTINUED:
        lines = ['%d %s' % step for step in CONTINUED_REPLAY]
        return '\n'.join(lines + ['%d shot frame.png' % CONTINUED_SHOT] + key_probe(CONTINUED_SHOT + 1, PROBE_KEYS)) + '\n'
    lines = []
    current = 0
    with open(replay) as f:
        for raw in f:
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            step, rest = line.split(None, 1)
            current = current + int(step[1:]) if step.startswith('+') else int(step)
            if current > last_pass:
                break
            if rest.startswith('key ') or rest.startswith('pad '):
                lines.append((current, '%d %s' % (current, rest)))
    lines += [(at, '%d remove %s' % (at, path)) for at, path in removals]
    lines.append((frame_pass or last_pass, '%d shot frame.png' % (frame_pass or last_pass)))
    # Steps go forward; at one pass the keys come before the removal.
    lines = [line for _, line in sorted(lines, key=lambda item: item[0])]
    # Keys still held at the cut are let go first.
    lines += released(lines, last_pass + 1) + key_probe(last_pass + 1, probe_keys(last_pass))
    return '\n'.join(lines) + '\n'


def environment(home, resources, replay):
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': home,
           'SDL_VIDEODRIVER': 'offscreen', 'SDL_AUDIODRIVER': 'dummy', 'KVX_RESOURCE_DIR': resources,
           'KVX_LIBRARY_DIR': os.path.join(home, 'lib'), 'KVX_CLOUD_DIR': os.path.join(home, 'cloud'),
           'KVX_DOCUMENTS_DIR': os.path.join(home, 'docs'), 'KVX_WINDOW_SIZE': '480x320',
           'KVX_STEP_CLOCK': '1', 'KVX_RAND_SEED': '4049', 'KVX_REPLAY': replay}
    for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def store_entry(path, data):
    """A file of the save store: its entry form, the file's bytes and the time of the write."""
    with open(path, 'wb') as f:
        plistlib.dump({'timestamp': 0.0, 'data': data}, f)


def unprivileged(command):
    """The command as a player runs it: root reads files whatever their permissions say, so the
    game started by root runs without that power (util-linux's setpriv), and chmod 000 makes a
    file unreadable to it as to anyone else."""
    if os.geteuid() != 0 or not shutil.which('setpriv'):
        return command
    return ['setpriv', '--inh-caps=-dac_override,-dac_read_search',
            '--bounding-set=-dac_override,-dac_read_search', '--'] + command


def run_case(program, resources, road, work, case, before=None):
    file_name, kind, last_pass, check_saves = case[:4]
    if last_pass == CONTINUED:
        if before is None:
            return ['%s: no save was made to continue from' % case_name(case)]
        check_saves = check_saves(saved_game(os.path.join(before, 'cloud')))
    # At the new game's pass the opening text may be on: black but for its line, rightly. The
    # chapter list before it is what those runs show of the title.
    frame_pass = case[4] if len(case) > 4 else (CHAPTERS if last_pass == NEW_GAME else None)
    folder = os.path.join(work, case_name(case))
    shutil.rmtree(folder, ignore_errors=True)
    copy = os.path.join(folder, 'resources')
    shutil.copytree(resources, copy, symlinks=True)
    home = os.path.join(folder, 'home')
    for sub in ('lib', 'cloud', 'docs'):
        os.makedirs(os.path.join(home, sub))
    if last_pass == CONTINUED:
        for save_file in SAVE_FILES:
            shutil.copyfile(os.path.join(before, 'cloud', save_file), os.path.join(home, 'cloud', save_file))
    if file_name.startswith('store/'):
        file_name = file_name[len('store/'):]
        targets = [os.path.join(home, 'cloud', file_name)]
        store_entry(targets[0], b'{"map": "DerwentVillage.ktilemap"}')
    else:
        targets = [os.path.join(root, file_name) for root, _, files in os.walk(copy) if file_name in files]
    if len(targets) != 1:
        return ['%s: %d copies of the file in the resources' % (case_name(case), len(targets))]
    damage(targets[0], kind, folder, copy)
    removals = [(int(kind.split('@')[1]), targets[0])] if kind.startswith('gone@') else []
    replay = os.path.join(folder, 'run.replay')
    with open(replay, 'w') as f:
        f.write(truncated_replay(road, last_pass, removals, frame_pass))
    try:
        done = subprocess.run(unprivileged([program]) if kind == 'unreadable' else [program], cwd=home,
                              env=environment(home, copy, replay), timeout=TIMEOUT, capture_output=True, text=True,
                              errors='replace')
    except subprocess.TimeoutExpired:
        return ['%s: still running after %d s' % (case_name(case), TIMEOUT)]
    finally:
        # A later cleaning must be able to remove it.
        if kind == 'unreadable' and os.path.exists(targets[0]):
            os.chmod(targets[0], stat.S_IRUSR | stat.S_IWUSR)
    with open(os.path.join(folder, 'stderr.txt'), 'w') as f:
        f.write(done.stderr)
    failures = []
    name = case_name(case)
    tail = done.stderr.strip()[-1500:]
    if done.returncode != 0:
        failures.append('%s: exit status %d: %s' % (name, done.returncode, tail))
    if 'Sanitizer' in done.stderr or 'runtime error' in done.stderr:
        failures.append('%s: sanitizer report: %s' % (name, tail))
    # The run's own folder is named after the case, and so after the file: it does not count.
    if not any(file_name in line.replace(folder, '<run>') for line in done.stderr.splitlines()):
        failures.append('%s: no line names %r: %s' % (name, file_name, tail))
    # Named once: a file asked for every frame is not named again after its alert.
    alerts = sum(1 for line in done.stderr.splitlines()
                 if 'the game file "%s" is damaged' % file_name in line)
    if alerts > 1:
        failures.append('%s: the file was named %d times' % (name, alerts))
    seen = frame_failure(os.path.join(home, 'frame.png'))
    if seen:
        failures.append('%s: %s' % (name, seen))
    answered = keys_answered(home, probe_keys(last_pass))
    if answered:
        failures.append('%s: %s' % (name, answered))
    cloud = os.path.join(home, 'cloud')
    if cloud_entry(cloud, 'Settings.plist') is None:
        failures.append('%s: the settings were not written at the exit' % name)
    saves = check_saves(cloud)
    if saves:
        failures.append('%s: %s' % (name, saves))
    # The game saves as it quits: that save, or the one kept when it was refused, holds what the
    # save before the keys held.
    before_keys = game_at_rest(home)
    kept = save_holds_everything(before_keys)(cloud) if before_keys is not None else None
    if kept:
        failures.append('%s: after the keys and the exit, %s' % (name, kept))
    if not failures:
        shutil.rmtree(copy, ignore_errors=True)
    return failures


def run_store_inside_library(program, resources, road, work):
    """KVX_CLOUD_DIR inside KVX_LIBRARY_DIR: the settings and the automatic save land there, on
    the disk, and no write fails."""
    name = STORE_INSIDE_LIBRARY
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    home = os.path.join(folder, 'home')
    for sub in ('lib', 'docs'):
        os.makedirs(os.path.join(home, sub))
    replay = os.path.join(folder, 'run.replay')
    with open(replay, 'w') as f:
        f.write(truncated_replay(road, NEW_GAME))
    env = environment(home, resources, replay)
    store = os.path.join(home, 'lib', 'CloudStore')
    env['KVX_CLOUD_DIR'] = store
    try:
        done = subprocess.run([program], cwd=home, env=env, timeout=TIMEOUT, capture_output=True, text=True,
                              errors='replace')
    except subprocess.TimeoutExpired:
        return ['%s: still running after %d s' % (name, TIMEOUT)]
    with open(os.path.join(folder, 'stderr.txt'), 'w') as f:
        f.write(done.stderr)
    failures = []
    tail = done.stderr.strip()[-1500:]
    if done.returncode != 0:
        failures.append('%s: exit status %d: %s' % (name, done.returncode, tail))
    if 'failed' in done.stderr or 'Sanitizer' in done.stderr or 'runtime error' in done.stderr:
        failures.append('%s: a failure was reported: %s' % (name, tail))
    if cloud_entry(store, 'Settings.plist') is None:
        failures.append('%s: the settings are not in the store inside the Library folder' % name)
    saves = automatic_save_in_the_village(store)
    if saves:
        failures.append('%s: %s' % (name, saves))
    seen = frame_failure(os.path.join(home, 'frame.png'))
    if seen:
        failures.append('%s: %s' % (name, seen))
    return failures


def make_save_before_damage(program, resources, road, work):
    """The intact game played by the road to the world map, where it saves automatically: the
    home folder whose store holds that save, and the failures."""
    folder = os.path.join(work, BEFORE_SAVE)
    shutil.rmtree(folder, ignore_errors=True)
    home = os.path.join(folder, 'home')
    for sub in ('lib', 'cloud', 'docs'):
        os.makedirs(os.path.join(home, sub))
    replay = os.path.join(folder, 'run.replay')
    with open(replay, 'w') as f:
        f.write(truncated_replay(road, WORLD_MAP))
    try:
        done = subprocess.run([program], cwd=home, env=environment(home, resources, replay), timeout=TIMEOUT,
                              capture_output=True, text=True, errors='replace')
    except subprocess.TimeoutExpired:
        return home, ['%s: still running after %d s' % (BEFORE_SAVE, TIMEOUT)]
    with open(os.path.join(folder, 'stderr.txt'), 'w') as f:
        f.write(done.stderr)
    failures = automatic_save_on_the_world_map(os.path.join(home, 'cloud'))
    if done.returncode != 0 or failures or any(not os.path.exists(os.path.join(home, 'cloud', name))
                                               for name in SAVE_FILES):
        return home, ['%s: exit status %d, %s: %s' % (BEFORE_SAVE, done.returncode, failures or 'a save file missing',
                                                      done.stderr.strip()[-1500:])]
    return home, []


def main():
    program, resources, road, work = (os.path.abspath(arg) for arg in sys.argv[1:5])
    wanted = set(sys.argv[5:])
    cases = [case for case in CASES if not wanted or case_name(case) in wanted]
    os.makedirs(work, exist_ok=True)
    with ThreadPoolExecutor(max_workers=int(os.environ.get('KVX_DAMAGED_FILE_JOBS', '2'))) as pool:
        # The save to continue from is made first, beside the cases that need none; a continued
        # case waits for it.
        before = (pool.submit(make_save_before_damage, program, resources, road, work)
                  if any(case[2] == CONTINUED for case in cases) else None)

        def continued_from():
            home, failed = before.result()
            return None if failed else home

        runs = [lambda case=case: run_case(program, resources, road, work, case,
                                           continued_from() if case[2] == CONTINUED else None) for case in cases]
        if not wanted or STORE_INSIDE_LIBRARY in wanted:
            runs.append(lambda: run_store_inside_library(program, resources, road, work))
        results = list(pool.map(lambda run: run(), runs))
    failures = before.result()[1] if before else []
    failures += [failure for result in results for failure in result]
    for failure in failures:
        print(failure)
    print('%d of %d damaged-file runs held' % (sum(1 for result in results if not result), len(runs)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
