#!/usr/bin/env python3
"""Measures the game's start-up for the README's performance section: the program's own work
before the main menu shows, without the maker splash's fixed showing (its 2 s hold and its
push and pop animations).

  start-up = (process start -> the splash's first frame) + (the splash gone -> the menu's first frame)

"Process start" is the moment this script starts the program (the steady clock both sides
read as CLOCK_MONOTONIC), so loading the program and its libraries counts. The program writes
its milestones through the test hook KVX_MILESTONES; once the menu's first frame is written
the run is ended. One warm-up run, then RUNS runs (default 9); the median is printed, with
each part's median.

  python3 scripts/measure_startup.py [path/to/kolvex]     (default build/release/kolvex)

Offscreen video and the dummy audio driver, fresh data folders; the window size is the
default 960 x 540 render size unless KVX_WINDOW_SIZE says otherwise.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..')
MILESTONES = ('processStart', 'splashFirstFrame', 'splashGone', 'mainMenuFirstFrame')
TIMEOUT = 30.0


def read_milestones(path):
    found = {}
    if os.path.exists(path):
        with open(path) as handle:
            for line in handle:
                parts = line.split()
                if len(parts) == 2:
                    found[parts[0]] = float(parts[1])
    return found


def one_run(program, work):
    milestones = os.path.join(work, 'milestones.txt')
    if os.path.exists(milestones):
        os.remove(milestones)
    for folder in ('lib', 'docs', 'cloud', 'home'):
        shutil.rmtree(os.path.join(work, folder), ignore_errors=True)
        os.makedirs(os.path.join(work, folder))
    env = dict(os.environ)
    env.update({
        'SDL_VIDEODRIVER': 'offscreen', 'SDL_AUDIODRIVER': 'dummy',
        'KVX_RESOURCE_DIR': os.path.join(ROOT, 'resources'),
        'KVX_WINDOW_SIZE': env.get('KVX_WINDOW_SIZE', '960x540'),
        'KVX_MILESTONES': milestones, 'HOME': os.path.join(work, 'home'),
        'KVX_LIBRARY_DIR': os.path.join(work, 'lib'), 'KVX_DOCUMENTS_DIR': os.path.join(work, 'docs'),
        'KVX_CLOUD_DIR': os.path.join(work, 'cloud'),
    })
    started = time.monotonic()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = {}
    try:
        while time.monotonic() - started < TIMEOUT:
            found = read_milestones(milestones)
            if 'mainMenuFirstFrame' in found or process.poll() is not None:
                break
            time.sleep(0.01)
    finally:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    missing = [name for name in MILESTONES if name not in found]
    if missing:
        sys.exit('the run wrote no %s (is KVX_MILESTONES built in?)' % ', '.join(missing))
    return {
        'load': found['processStart'] - started,
        'splash': found['splashFirstFrame'] - started,
        'menu': found['mainMenuFirstFrame'] - found['splashGone'],
    }


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'release', 'kolvex')
    runs = int(os.environ.get('RUNS', '9'))
    work = tempfile.mkdtemp(prefix='kvx-startup-')
    try:
        one_run(program, work)
        results = [one_run(program, work) for _ in range(runs)]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    totals = [r['splash'] + r['menu'] for r in results]
    ms = lambda values: statistics.median(values) * 1000.0
    print('start-up (median of %d runs after a warm-up): %.1f ms' % (runs, ms(totals)))
    print('  process start -> splash first frame: %.1f ms (of it, loading before main: %.1f ms)'
          % (ms([r['splash'] for r in results]), ms([r['load'] for r in results])))
    print('  splash gone -> main menu first frame: %.1f ms' % ms([r['menu'] for r in results]))
    print('  each run: ' + ' '.join('%.0f' % (t * 1000.0) for t in totals))


if __name__ == '__main__':
    main()
