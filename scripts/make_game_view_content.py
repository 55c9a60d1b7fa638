#!/usr/bin/env python3
"""Writes the game screen's interface and its far clouds, laid out for the game's logical
screen of 240 x 160:

  resources/game/Game.kinterface      the game screen "gameView": "worldView" holding
                                 "worldRotationView" (the map's layer views go in there),
                                 "horizonImageView" (the far sky over the top of the map, seen
                                 only while flying), the
                                 mini map "miniMapView" with the map's picture
                                 "miniMapImageView", its dot "miniMapDotView" and the
                                 dot's compass "miniMapCompassDotView", and the second-window
                                 indicator "secondaryWindowIndicatorView" (showing
                                 SecondScreenIndicator.png); one animator state per
                                 camera mode: "overworld", "town" (the world flat, no sky) and
                                 "flying" (the world tilted forward by scaling, the sky in)
  resources/game/OverworldFarClouds.png  240 x 48: puffs of pale cloud over a blue sky
  resources/game/SecondScreenIndicator.png  16 x 16: an amber arrow pointing down on a dark
                                 plate, shown on the map while a menu waits on the other screen

The output depends on nothing but this file: running it twice gives the same bytes.
Run from anywhere: python3 scripts/make_game_view_content.py [output folder]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import image, output_folder, view, write_plist, write_png  # noqa: E402
from screen_layout import fit_design  # noqa: E402

SKY = (0.35, 0.55, 0.85, 1.0)
MINI_MAP = (0.05, 0.08, 0.12, 0.6)
DOT = (0.95, 0.2, 0.15, 1.0)
COMPASS = (1.0, 1.0, 1.0, 1.0)
INDICATOR = (0.95, 0.75, 0.2, 1.0)
INDICATOR_IMAGE = 'SecondScreenIndicator.png'
# The menus' panel blue and its pale rim.
PLATE = (0.06, 0.09, 0.3, 0.9)
RIM = (0.85, 0.88, 1.0, 1.0)
FLEXIBLE_SIZE = 0x12
FLYING_SCALE = 1.25
FLYING_DURATION = 0.5


def centred(object_id, frame, **extra):
    """A view whose origin is its centre."""
    x, y, w, h = frame
    return view(object_id, (x + w / 2, y + h / 2, w, h), anchor={'x': 0.5, 'y': 0.5}, **extra)


def scale_matrix(s):
    m = {f'm{r}{c}': (1.0 if r == c else 0.0) for r in range(1, 5) for c in range(1, 5)}
    m['m11'] = m['m22'] = float(s)
    return m


def game_view():
    rotation = centred('worldRotationView', (0, 0, 240, 160), autoresizingMask=FLEXIBLE_SIZE)
    world = centred('worldView', (0, 0, 240, 160), subviews=[rotation])
    horizon = view('horizonImageView', (0, 0, 240, 48), background=SKY, alpha=0.0,
                   isUserInputEnabled=False)
    compass = centred('miniMapCompassDotView', (1, -1, 2, 2), background=COMPASS, hidden=True)
    dot = centred('miniMapDotView', (28, 18, 4, 4), background=DOT, subviews=[compass])
    # The map's picture under the dot: the game gives it the map's thumbnail.
    picture = image('miniMapImageView', (0, 0, 60, 40), autoresizingMask=FLEXIBLE_SIZE)
    mini_map = view('miniMapView', (176, 4, 60, 40), background=MINI_MAP, subviews=[picture, dot], hidden=True,
                    clipsToBounds=True, isUserInputEnabled=False)
    # A picture that points at the other screen: a plain square of colour read as a stray
    # block of the map.
    indicator = image('secondaryWindowIndicatorView', (4, 140, 16, 16), INDICATOR_IMAGE, alpha=0.0,
                      isUserInputEnabled=False)
    return view('gameView', (0, 0, 240, 160), background=(0.0, 0.0, 0.0, 1.0),
                subviews=[world, horizon, mini_map, indicator])


def mode(scale, duration, sky_alpha):
    return {'duration': float(duration),
            'entries': {'worldView': {'transform': scale_matrix(scale)},
                        'horizonImageView': {'alpha': float(sky_alpha)}}}


def game_interface():
    states = {
        'overworld': mode(1.0, 0.0, 0.0),
        'town': mode(1.0, 0.0, 0.0),
        'flying': mode(FLYING_SCALE, FLYING_DURATION, 1.0),
    }
    return {'view': fit_design(game_view()), 'animator': {'states': states}}


def cloud_pixels(width=240, height=48):
    """Soft puffs of cloud along two rows over a sky that pales toward the horizon."""
    rows = []
    for y in range(height):
        sky = (70 + y * 2, 120 + y * 2, 215 + y // 2, 255)
        row = []
        for x in range(width):
            # Puffs: ellipses of 24 x 8 points every 40 points, the lower row shifted by 20.
            cloud = 0.0
            for centre_y, shift in ((14, 0), (32, 20)):
                dx = ((x + shift) % 40) - 20
                dy = y - centre_y
                cloud = max(cloud, 1.0 - (dx * dx) / 144.0 - (dy * dy) / 16.0)
            if cloud > 0:
                t = min(1.0, cloud * 2.0)
                row.append(tuple(int(round(c + (w - c) * t)) for c, w in zip(sky[:3], (240, 244, 252))) + (255,))
            else:
                row.append(sky)
        rows.append(row)
    return rows


def byte_colour(c):
    return tuple(int(round(v * 255)) for v in c)


def indicator_pixels(size=16):
    """A dark plate with a pale rim and cut corners, holding an amber arrow whose point is at
    the bottom: rows 4 to 11, each a row narrower than the last."""
    clear = (0, 0, 0, 0)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = min(x, y, size - 1 - x, size - 1 - y)
            corner = min(x, size - 1 - x) + min(y, size - 1 - y) < 2
            if corner:
                row.append(clear)
                continue
            half = 7 - (y - 4)  # the arrow's half width on this row, 7 at its top
            arrow = 4 <= y <= 11 and abs(2 * x - (size - 1)) <= half
            if arrow:
                row.append(byte_colour(INDICATOR))
            elif edge == 0:
                row.append(byte_colour(RIM))
            else:
                row.append(byte_colour(PLATE))
        rows.append(row)
    return rows


def main():
    out = output_folder()
    write_plist(os.path.join(out, 'Game.kinterface'), game_interface())
    write_png(os.path.join(out, 'OverworldFarClouds.png'), cloud_pixels())
    write_png(os.path.join(out, INDICATOR_IMAGE), indicator_pixels())


if __name__ == '__main__':
    main()
