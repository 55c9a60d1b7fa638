#!/usr/bin/env python3
"""Measures the screen changes of the played routes: each route is played from a replay in fresh
processes of the program, with fresh data folders, and the frames where the screen changes are
read from the test hook KVX_FRAME_TIMES ("<pass> <wall ms> <main-thread CPU ms>" a drawn pass).

  python3 scripts/measure_route_frames.py [path/to/kolvex]     (default build/release/kolvex)

RUNS (default 5) fresh processes a route, after one warm-up run of each; ROUTES picks routes by
name (comma-separated; default all). The window is 480 x 320 unless KVX_WINDOW_SIZE says
otherwise, the chances come from seed 4049. Prints the date and the machine's load before and
after, then a row for each measured frame: the main thread's CPU (minimum, median, maximum) and
the median wall time, and the route's heaviest other frame (the process's first frame, the
driver's start, left out).
"""
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, '..')
TIMEOUT = 120.0

# A route: its replay, and the frames it measures by pass (the pass a key goes down in is the
# frame that answers it). The title stands from pass 152; its idle timer starts the
# demonstration at pass 467; the title takes no confirm in its first second on screen.
CONFIRM = ['key down Return', '+4 key up Return']
ROUTES = {
    'new-game': {
        'replay': ['240 ' + CONFIRM[0], CONFIRM[1], '+60 ' + CONFIRM[0], CONFIRM[1],
                   '+80 ' + CONFIRM[0], CONFIRM[1], '+200 quit'],
        'frames': {152: "the maker's splash to the title", 240: 'Return on the title: "Choose"',
                   304: '"New Game": the chapter list', 388: 'the first chapter: the new game starts'},
    },
    'demonstration': {
        'replay': ['800 quit'],
        'frames': {467: 'the title left alone: the demonstration starts'},
    },
    'after-demonstration': {
        'replay': ['1000 ' + CONFIRM[0], CONFIRM[1], '1100 ' + CONFIRM[0], CONFIRM[1],
                   '+60 ' + CONFIRM[0], CONFIRM[1], '+80 ' + CONFIRM[0], CONFIRM[1], '+200 quit'],
        'frames': {1000: 'Return in the demonstration: the title again',
                   1100: 'Return on the title after the demonstration: "Choose"',
                   1248: 'a new game after the demonstration'},
    },
}


def load():
    with open('/proc/loadavg') as handle:
        return ' '.join(handle.read().split()[:3])


def fresh_folders(work):
    for folder in ('lib', 'docs', 'cloud', 'home'):
        shutil.rmtree(os.path.join(work, folder), ignore_errors=True)
        os.makedirs(os.path.join(work, folder))


def one_run(program, work, route):
    fresh_folders(work)
    replay = os.path.join(work, 'route.replay')
    with open(replay, 'w') as handle:
        handle.write('\n'.join(route['replay']) + '\n')
    frames = os.path.join(work, 'frames.txt')
    if os.path.exists(frames):
        os.remove(frames)
    env = dict(os.environ)
    env.update({
        'SDL_VIDEODRIVER': 'offscreen', 'SDL_AUDIODRIVER': 'dummy',
        'KVX_RESOURCE_DIR': os.path.join(ROOT, 'resources'),
        'KVX_WINDOW_SIZE': env.get('KVX_WINDOW_SIZE', '480x320'), 'KVX_RAND_SEED': '4049',
        'KVX_REPLAY': replay, 'KVX_FRAME_TIMES': frames, 'HOME': os.path.join(work, 'home'),
        'KVX_LIBRARY_DIR': os.path.join(work, 'lib'), 'KVX_DOCUMENTS_DIR': os.path.join(work, 'docs'),
        'KVX_CLOUD_DIR': os.path.join(work, 'cloud'),
    })
    done = subprocess.run([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=TIMEOUT)
    if done.returncode != 0:
        sys.exit('the program ended with status %d on the route' % done.returncode)
    passes = {}
    with open(frames) as handle:
        for line in handle:
            parts = line.split()
            if len(parts) == 3:
                passes[int(parts[0])] = (float(parts[1]), float(parts[2]))
    missing = [number for number in route['frames'] if number not in passes]
    if missing:
        sys.exit('the route drew no pass %s' % ', '.join(map(str, missing)))
    return passes


def report(name, route, runs):
    print('route %s' % name)
    for number, what in sorted(route['frames'].items()):
        cpu = [run[number][1] for run in runs]
        wall = [run[number][0] for run in runs]
        print('  pass %4d, %s: CPU %.1f / %.1f / %.1f ms (min / median / max), wall median %.1f ms'
              % (number, what, min(cpu), statistics.median(cpu), max(cpu), statistics.median(wall)))
    others = []
    for run in runs:
        rest = {number: times for number, times in run.items() if number != 1 and number not in route['frames']}
        heaviest = max(rest, key=lambda number: rest[number][1])
        others.append((rest[heaviest][1], heaviest))
    print('  heaviest other frame of each run (CPU ms, pass): ' +
          ', '.join('%.1f (%d)' % other for other in others))


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'release', 'kolvex')
    runs = int(os.environ.get('RUNS', '5'))
    chosen = [name for name in os.environ.get('ROUTES', ','.join(ROUTES)).split(',') if name]
    unknown = [name for name in chosen if name not in ROUTES]
    if unknown:
        sys.exit('no route named %s (routes: %s)' % (', '.join(unknown), ', '.join(ROUTES)))
    print('%s UTC, load average %s' % (datetime.datetime.utcnow().strftime('%Y-%m-%d %H:%M'), load()))
    work = tempfile.mkdtemp(prefix='kvx-route-')
    try:
        for name in chosen:
            one_run(program, work, ROUTES[name])
            report(name, ROUTES[name], [one_run(program, work, ROUTES[name]) for _ in range(runs)])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print('%s UTC, load average %s' % (datetime.datetime.utcnow().strftime('%Y-%m-%d %H:%M'), load()))


if __name__ == '__main__':
    main()
