#!/usr/bin/env python3
"""Starts the game program the way a player does, with no resource override, and checks it.

  check_start_as_shipped.py title PROGRAM WORK
      PROGRAM started from WORK (a folder outside the sources) with only what a player's
      machine has, plus the frame-count and screenshot hooks: its last frame must be the title
      screen (check_menu_frame.py's pixels) and its settings saved under WORK's data home.
  check_start_as_shipped.py errors PROGRAM WORK
      Resource folders the game cannot start from (missing, empty, unrelated, damaged): each
      run must exit non-zero before drawing, with one line on standard error naming the folder
      and the override variable; a damaged file in the game's own folder is named as damaged,
      with no advice to move.
Exits 0 when every check holds, else 1 with the failures listed."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_menu_frame  # noqa: E402
from check_damaged_files import unprivileged  # noqa: E402  root runs the game as a player would

TIMEOUT = 400
SOURCE_RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'resources')


def player_environment(home, **hooks):
    """What a player's machine has (a path, a home, no display but the offscreen driver),
    never KVX_RESOURCE_DIR."""
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': home, 'XDG_DATA_HOME': home + '/data',
           'SDL_VIDEODRIVER': 'offscreen', 'SDL_AUDIODRIVER': 'dummy'}
    # The sanitizer build's own settings are the test run's, not the player's machine's.
    for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(hooks)
    return env


def fresh(folder):
    # A folder an earlier run left unreadable can be removed again.
    if os.path.isdir(folder):
        os.chmod(folder, 0o755)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def check_title(program, work):
    failures = []
    home = fresh(os.path.join(work, 'home'))
    frame = os.path.join(work, 'title.png')
    env = player_environment(home, KVX_WINDOW_SIZE='480x320', KVX_STEP_CLOCK='1', KVX_QUIT_AFTER_FRAMES='300',
                             KVX_SCREENSHOT=frame)
    done = subprocess.run([program], cwd=home, env=env, timeout=TIMEOUT, capture_output=True, text=True,
                          errors='replace')
    if done.returncode != 0:
        return ['%s exited %d: %s' % (program, done.returncode, done.stderr.strip()[-2000:])]
    if not os.path.exists(frame):
        return ['no frame written']
    cloud = os.path.join(home, 'data', 'Kolvex', 'CloudStore')
    title = check_menu_frame.check(frame, cloud)
    if title:
        failures.append('the last frame is not the title screen (see %s): %s' % (frame, '; '.join(title)))
    return failures


def error_cases(program, work):
    """(name, command, resource folder named in the message, environment additions)."""
    cases = []
    empty = fresh(os.path.join(work, 'empty'))
    cases.append(('empty folder', program, empty, {'KVX_RESOURCE_DIR': empty}))
    unrelated = fresh(os.path.join(work, 'unrelated'))
    with open(os.path.join(unrelated, 'notes.txt'), 'w') as f:
        f.write('not the game\n')
    cases.append(('folder without the interface files', program, unrelated, {'KVX_RESOURCE_DIR': unrelated}))
    damaged = fresh(os.path.join(work, 'damaged'))
    for name in ('KolvexSplashScreenView.kinterface', 'MainMenu.kinterface'):
        with open(os.path.join(damaged, name), 'wb') as f:
            f.write(b'\x00not a property list')
    cases.append(('damaged interface files', program, damaged, {'KVX_RESOURCE_DIR': damaged}))
    # The engine's part alone: the game's splash and title screen are in the part left out.
    engine_only = fresh(os.path.join(work, 'engine-only'))
    shutil.copytree(os.path.join(SOURCE_RESOURCES, 'engine'), os.path.join(engine_only, 'engine'))
    cases.append(('the engine\'s files without the game\'s', program, engine_only, {'KVX_RESOURCE_DIR': engine_only}))
    # The game's files in a folder the player may not read: said to be unreadable, not empty.
    unreadable = fresh(os.path.join(work, 'unreadable'))
    shutil.copytree(os.path.join(SOURCE_RESOURCES, 'game'), os.path.join(unreadable, 'game'))
    os.chmod(unreadable, 0)
    cases.append(('unreadable folder', program, unreadable, {'KVX_RESOURCE_DIR': unreadable}))
    # The program copied alone into a folder: "resources" beside it does not exist.
    alone = fresh(os.path.join(work, 'alone'))
    copy = os.path.join(alone, 'kolvex')
    shutil.copy2(program, copy)
    cases.append(('program without resources beside it', copy, os.path.join(alone, 'resources'), {}))
    return cases


def check_errors(program, work):
    failures = []
    for name, command, folder, extra in error_cases(program, work):
        home = fresh(os.path.join(work, 'home-' + name.replace(' ', '-').replace("'", '')))
        frame = os.path.join(home, 'frame.png')
        env = player_environment(home, KVX_QUIT_AFTER_FRAMES='30', KVX_SCREENSHOT=frame, **extra)
        done = subprocess.run(unprivileged([command]), cwd=home, env=env, timeout=TIMEOUT, capture_output=True,
                              text=True, errors='replace')
        if name == 'unreadable folder':
            os.chmod(folder, 0o755)
            if 'cannot be read' not in done.stderr:
                failures.append('%s: not said to be unreadable: %r' % (name, done.stderr.strip()[-500:]))
        lines = [line for line in done.stderr.splitlines() if line.strip()]
        if done.returncode == 0:
            failures.append('%s: exit 0' % name)
        if len(lines) != 1:
            failures.append('%s: %d lines on standard error: %r' % (name, len(lines), lines))
        elif name == 'damaged interface files':
            # The folder is the game's: the file is named as damaged, with no advice to move.
            if folder not in lines[0] or 'damaged' not in lines[0] or 'KVX_RESOURCE_DIR' in lines[0]:
                failures.append('%s: the line does not name the damaged file alone: %r' % (name, lines[0]))
        elif folder not in lines[0] or 'KVX_RESOURCE_DIR' not in lines[0]:
            failures.append('%s: the line names neither the folder nor the override: %r' % (name, lines[0]))
        if os.path.exists(frame):
            failures.append('%s: a frame was drawn' % name)
    return failures


def main():
    mode, program, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    fresh(work)
    failures = check_title(program, work) if mode == 'title' else check_errors(program, work)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
