#!/usr/bin/env python3
"""The game started on a copy of its resources whose title screen's interface file is damaged.

  check_title_interface_damaged.py PROGRAM RESOURCES WORK

MainMenu.kinterface cut short, a link to itself and a link to nowhere: the game cannot show its
title, so it ends with status 1, and its line names the file as damaged, the way every damaged
game file is named, with no advice to point KVX_RESOURCE_DIR elsewhere (the folder is the game's).
A resource folder that is not there keeps that advice. Exits 0 when every case holds, else 1 with
the failures listed."""
import os
import shutil
import subprocess
import sys

TIMEOUT = 120
SCREEN = 'MainMenu.kinterface'
DAMAGED_LINE = 'the game file "%s" is damaged' % SCREEN
ADVICE = 'KVX_RESOURCE_DIR'


def damage(path, kind):
    with open(path, 'rb') as f:
        original = f.read()
    os.remove(path)
    if kind == 'cut':
        with open(path, 'wb') as f:
            f.write(original[:len(original) // 10])
    elif kind == 'loop':
        os.symlink(os.path.basename(path), path)
    elif kind == 'dangling':
        os.symlink('nowhere.kinterface', path)
    else:
        raise ValueError(kind)


def run(program, resources, home):
    os.makedirs(home, exist_ok=True)
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': home, 'SDL_VIDEODRIVER': 'offscreen',
           'SDL_AUDIODRIVER': 'dummy', 'KVX_RESOURCE_DIR': resources, 'KVX_LIBRARY_DIR': home,
           'KVX_CLOUD_DIR': home, 'KVX_DOCUMENTS_DIR': home, 'KVX_WINDOW_SIZE': '480x320',
           'KVX_QUIT_AFTER_FRAMES': '30'}
    for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
        if name in os.environ:
            env[name] = os.environ[name]
    return subprocess.run([program], cwd=home, env=env, timeout=TIMEOUT, capture_output=True, text=True,
                          errors='replace')


def main():
    program, resources, work = (os.path.abspath(arg) for arg in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    failures = []
    for kind in ('cut', 'loop', 'dangling'):
        folder = os.path.join(work, kind)
        copy = os.path.join(folder, 'resources')
        shutil.copytree(resources, copy, symlinks=True)
        targets = [os.path.join(root, SCREEN) for root, _, files in os.walk(copy) if SCREEN in files]
        if len(targets) != 1:
            failures.append('%s: %d copies of %s' % (kind, len(targets), SCREEN))
            continue
        damage(targets[0], kind)
        done = run(program, copy, os.path.join(folder, 'home'))
        said = done.stderr
        if done.returncode != 1:
            failures.append('%s: exit status %d, not 1: %s' % (kind, done.returncode, said[-800:]))
        if DAMAGED_LINE not in said:
            failures.append('%s: no line names %s as damaged: %s' % (kind, SCREEN, said[-800:]))
        if ADVICE in said:
            failures.append('%s: the game file is taken for a missing folder: %s' % (kind, said[-800:]))
    done = run(program, os.path.join(work, 'no-such-folder'), os.path.join(work, 'missing-folder-home'))
    if done.returncode != 1 or ADVICE not in done.stderr:
        failures.append('a missing folder: status %d, and no advice to set %s: %s' %
                        (done.returncode, ADVICE, done.stderr[-800:]))
    for failure in failures:
        print(failure)
    print('%d failures' % len(failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
