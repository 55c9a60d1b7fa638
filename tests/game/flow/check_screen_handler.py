#!/usr/bin/env python3
"""The shipped program hears of external displays: started as a player starts it, its state dump
lists the game's screen handler among the screen notification centre's listeners, so a second
display that is connected, before start-up or later, gets its window.

  check_screen_handler.py PROGRAM RESOURCES WORK
Exits 0 when the handler is there, else 1 with what was found."""
import json
import os
import shutil
import subprocess
import sys

TIMEOUT = 400


def main():
    program, resources, work = (os.path.abspath(argument) for argument in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    dump = os.path.join(work, 'start.json')
    replay = os.path.join(work, 'start.replay')
    with open(replay, 'w') as f:
        f.write('10 dump %s\n+1 quit\n' % dump)
    env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': work, 'XDG_DATA_HOME': os.path.join(work, 'data'),
           'SDL_VIDEODRIVER': 'offscreen', 'SDL_AUDIODRIVER': 'dummy', 'KVX_RESOURCE_DIR': resources,
           'KVX_WINDOW_SIZE': '480x320', 'KVX_REPLAY': replay}
    for name in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS'):
        if name in os.environ:
            env[name] = os.environ[name]
    done = subprocess.run([program], cwd=work, env=env, timeout=TIMEOUT, capture_output=True, text=True,
                          errors='replace')
    if done.returncode != 0:
        print('%s exited %d: %s' % (program, done.returncode, done.stderr.strip()[-2000:]))
        return 1
    with open(dump) as f:
        state = json.loads(f.read().rstrip('\0'))
    listeners = state.get('screenListeners')
    if listeners != ['ScreenHandler']:
        print('the screen notification centre\'s listeners at start-up are %r, not the game\'s screen handler'
              % (listeners,))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
