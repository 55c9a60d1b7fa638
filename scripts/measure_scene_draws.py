#!/usr/bin/env python3
"""Plays the main road (tests/fixtures/road/road1-keyboard.replay, then road2-pad.replay, which
continues its save) at each window size with the GL frame counter preloaded, and tells, for
every screenshot the replays take, the draws, texture binds (binds and active-unit changes) and
program switches of the frame shot. With --compare, the shots of two such runs are compared
pixel for pixel.

  measure_scene_draws.py GAME COUNTER_LIBRARY OUT_FOLDER [WIDTHxHEIGHT ...]
  measure_scene_draws.py --compare BEFORE_FOLDER AFTER_FOLDER

GAME is a built kolvex, COUNTER_LIBRARY the gl_frame_counter library beside the benchmarks
(bench/tools/gl_frame_counter.cpp); the window sizes default to 480x320 and 1280x720. The runs
use the road test's seed, the offscreen video driver, the dummy audio driver and fresh data
folders under OUT_FOLDER, where the shots stay (OUT_FOLDER/WxH/road1/01-title.png...): give each
run a folder of its own, since a replay played over the saves a run left goes elsewhere. With
KVX_GL_DRAW_LOG=NAME each replay logs its shot frames' draws to NAME beside its shots; with
KVX_EXTERNAL_DISPLAY=WxH the figures are the second display's frame.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import content_kit  # noqa: E402

SEED = "4049"
REPLAYS = [("road1", "road1-keyboard.replay"), ("road2", "road2-pad.replay")]


def shot_names(replay):
    names = []
    with open(replay) as f:
        for line in f:
            words = line.split()
            if len(words) >= 3 and not words[0].startswith("#") and words[1] == "shot":
                names.append(words[2])
    return names


def play(game, counter, out, size):
    home = os.path.join(out, size, "home")
    rows = []
    for leg, replay in REPLAYS:
        folder = os.path.join(out, size, leg)
        os.makedirs(folder, exist_ok=True)
        counts = os.path.join(folder, "gl-frames.txt")
        fixtures = os.path.join(ROOT, "tests", "fixtures")
        env = dict(os.environ)
        env.update({
            "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy", "LD_PRELOAD": os.path.abspath(counter),
            "KVX_GL_FRAME_COUNTS": counts, "KVX_RESOURCE_DIR": os.path.join(ROOT, "resources"),
            "KVX_FIXTURE_DIR": fixtures, "KVX_WINDOW_SIZE": size, "KVX_RAND_SEED": SEED,
            "KVX_REPLAY": os.path.join(fixtures, "road", replay), "HOME": home,
            "KVX_LIBRARY_DIR": os.path.join(home, "lib"), "KVX_CLOUD_DIR": os.path.join(home, "cloud"),
            "KVX_DOCUMENTS_DIR": os.path.join(home, "docs"),
        })
        if env.get("KVX_GL_DRAW_LOG"):
            # Each replay's draws beside its shots, not one file the next replay writes over.
            env["KVX_GL_DRAW_LOG"] = os.path.join(folder, os.path.basename(env["KVX_GL_DRAW_LOG"]))
        subprocess.run([os.path.abspath(game)], cwd=folder, env=env, timeout=900, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(counts) as f:
            frames = [line.split() for line in f if line.split()]
        # With a second display the shot is read in the turn of the window that draws nothing,
        # after the display's own: the display's frame is the one before.
        shots = [frames[i - 1] if frame[1] == "0" and i > 0 else frame
                 for i, frame in enumerate(frames) if frame[-1] == "1"]
        for name, frame in zip(shot_names(os.path.join(fixtures, "road", replay)), shots):
            draws, binds, actives, programs = (int(v) for v in frame[1:5])
            rows.append((size, leg, name, draws, binds + actives, programs))
    return rows


def compare(before, after):
    differing = 0
    for top, _, files in sorted(os.walk(before)):
        for name in sorted(files):
            if not name.endswith(".png"):
                continue
            a = os.path.join(top, name)
            b = os.path.join(after, os.path.relpath(a, before))
            if not os.path.exists(b):
                print("%s: missing after" % os.path.relpath(a, before))
                differing += 1
                continue
            rows_a, rows_b = content_kit.read_png(a), content_kit.read_png(b)
            pixels = sum(1 for ra, rb in zip(rows_a, rows_b) for pa, pb in zip(ra, rb) if pa != pb)
            if len(rows_a) != len(rows_b) or (rows_a and len(rows_a[0]) != len(rows_b[0])):
                pixels = -1
            print("%s: %s" % (os.path.relpath(a, before), "same" if pixels == 0 else "%d pixels differ" % pixels))
            differing += pixels != 0
    return 1 if differing else 0


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        return compare(sys.argv[2], sys.argv[3])
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    game, counter, out = sys.argv[1:4]
    sizes = sys.argv[4:] or ["480x320", "1280x720"]
    print("| window | replay | shot | draws | texture binds | program switches |")
    print("|---|---|---|---|---|---|")
    for size in sizes:
        for row in play(game, counter, out, size):
            print("| %s | %s | %s | %d | %d | %d |" % row)
    return 0


if __name__ == "__main__":
    sys.exit(main())
