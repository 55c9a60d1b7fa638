#!/usr/bin/env python3
"""Signals end the program, whatever the game says: a closed terminal (SIGHUP), Ctrl-C (SIGINT)
and logging out, shutting down or a service manager (SIGTERM) cannot wait for a player. For each,
the program plays a new game to its first automatic save; then its save folder is made to refuse
every write (the folder moved aside, a plain file put at its name, so that the test works as root
too), and the signal is sent. The program must end by itself within the bound, with the older
save whole where it was. Only closing the window asks the game (and may keep it running behind an
alert).

  check_signals_end_the_game.py PROGRAM RESOURCES NEW_GAME_REPLAY WORK
Exits 0 when every signal ended the program so, else 1 with what went wrong."""
import os
import shutil
import signal
import subprocess
import sys
import time

SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# Start-up and the new game up to its automatic save, drawn by the sanitizer build on a busy
# machine.
SAVE_TIMEOUT = 400
# The end: the save tried, the shut-down, the sanitizers' leak check.
END_TIMEOUT = 60
SAVE_NAME = 'save-1.plist'


def replay_without_its_quit(path, out):
    """The new game's replay, its closing quit put far beyond any run's length: the game stands
    in the village until the signal comes."""
    with open(path) as f:
        lines = [line for line in f.read().splitlines() if not line.strip().endswith(' quit')]
    with open(out, 'w') as f:
        f.write('\n'.join(lines + ['+1000000 quit']) + '\n')


def wait_for(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.2)
    return predicate()


def run_one(program, resources, replay, work, number):
    name = signal.Signals(number).name
    shutil.rmtree(work, ignore_errors=True)
    cloud = os.path.join(work, 'cloud')
    for folder in ('cloud', 'lib', 'docs'):
        os.makedirs(os.path.join(work, folder))
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': work, 'XDG_DATA_HOME': os.path.join(work, 'data'),
           'SDL_VIDEODRIVER': 'offscreen', 'SDL_AUDIODRIVER': 'dummy', 'KVX_RESOURCE_DIR': resources,
           'KVX_WINDOW_SIZE': '480x320', 'KVX_REPLAY': replay, 'KVX_RAND_SEED': '4049',
           'KVX_CLOUD_DIR': cloud, 'KVX_LIBRARY_DIR': os.path.join(work, 'lib'),
           'KVX_DOCUMENTS_DIR': os.path.join(work, 'docs')}
    for variable in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
        if variable in os.environ:
            env[variable] = os.environ[variable]
    errors = open(os.path.join(work, 'stderr.txt'), 'w+')
    process = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=errors)
    try:
        save = os.path.join(cloud, SAVE_NAME)
        if not wait_for(lambda: os.path.exists(save) or process.poll() is not None, SAVE_TIMEOUT):
            return '%s: no automatic save within %d s' % (name, SAVE_TIMEOUT)
        if process.poll() is not None:
            return '%s: the program ended (%d) before the signal' % (name, process.returncode)
        # The store writes atomically: a save there is whole. The folder moved aside keeps it,
        # and a file in its place refuses every write from now on.
        kept = os.path.join(work, 'cloud-kept')
        os.rename(cloud, kept)
        with open(cloud, 'w') as f:
            f.write('not a folder\n')
        time.sleep(0.5)
        with open(os.path.join(kept, SAVE_NAME), 'rb') as f:
            older = f.read()
        process.send_signal(number)
        sent = time.monotonic()
        try:
            process.wait(timeout=END_TIMEOUT)
        except subprocess.TimeoutExpired:
            return '%s: the program still ran %d s after the signal' % (name, END_TIMEOUT)
        took = time.monotonic() - sent
        errors.seek(0)
        said = errors.read()
        # 2: the replay, cut short by the signal, did not reach its end; anything else is a fault
        # (a sanitizer's report, a crash, or the signal's default action).
        if process.returncode not in (0, 2):
            return '%s: exit status %d: %s' % (name, process.returncode, said.strip()[-2000:])
        with open(os.path.join(kept, SAVE_NAME), 'rb') as f:
            if f.read() != older:
                return '%s: the older save changed' % name
        # The game's save was tried on the way out, and refused.
        if 'failed' not in said or SAVE_NAME not in said:
            return '%s: no refused save of %s on the way out: %s' % (name, SAVE_NAME, said.strip()[-2000:])
        print('%s: ended %.1f s after the signal, exit status %d, the older save whole'
              % (name, took, process.returncode))
        return None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        errors.close()


def main():
    program, resources, new_game, work = (os.path.abspath(argument) for argument in sys.argv[1:5])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    replay = os.path.join(work, 'new-game.replay')
    replay_without_its_quit(new_game, replay)
    failures = []
    for number in SIGNALS:
        failure = run_one(program, resources, replay, os.path.join(work, signal.Signals(number).name), number)
        if failure:
            failures.append(failure)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
