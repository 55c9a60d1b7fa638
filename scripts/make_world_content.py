#!/usr/bin/env python3
"""Writes the world's pictures into resources/: the 16 x 16 tile-set sheets of the overworld
(with its scrolling water), the town and the cave, drawn here as flat shapes with a few details,

  Overworld.png, OverworldWater.png, Town.png, Cave.png

and the second screen's control pad and the effects maps may name:

  Control.kinterface       the pad panel: status area, pad image, two buttons
  Arrow.png, VirtualPad*.png
  EffectRainOverlay1-3.tmx, EffectFogOverlay1.tmx, EffectDenseFogOverlay1.tmx,
  EffectFogOverlay2.tmx    overlay maps (TMX, tile sets inside) with their sheets
  Blizzard*, SnowFlakes*, SnowWinds, MainMenuBackground, DreamHaze (.png)
  NexusEffect.kinterface   the nexus's five layered pictures, with their images

The maps (WorldMap.ktilemap, DerwentVillage.ktilemap, LanternCavern.ktilemap), what stands on
them, their entrances and exits, and the tile sets' properties (<Set>.plist: which tile blocks,
burns or speaks) are edited by hand in resources/; a tile's number there is its place in the
sheet drawn below, counted from 1 along the rows. Redrawing a tile keeps its number; a new tile
goes after the last.
Deterministic: run twice, same bytes. Run from anywhere: python3 scripts/make_world_content.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import (CLEAR, blank, output_folder, picture, plist_bytes, png_bytes, view, write_output,  # noqa: E402
                         write_png)
from screen_layout import fit_design  # noqa: E402

# The output folder: the first argument, else the committed resources.
ROOT = output_folder()
TILE = 16

# --- names -------------------------------------------------------------------------------

# The sheets' file names, less ".png": the maps' tile sets and the sets' property lists name them.
TILESETS = {
    "overworld": "Overworld",
    "water": "OverworldWater",
    "town": "Town",
    "cave": "Cave",
}


# --- drawing -----------------------------------------------------------------------------

class Canvas:
    """RGBA pixels of a tile sheet, drawn tile by tile."""

    def __init__(self, columns, rows):
        self.width = columns * TILE
        self.height = rows * TILE
        self.columns = columns
        self.pixels = blank(self.width, self.height)

    def tile(self, number):
        """The painter of tile `number` (counted from 1)."""
        index = number - 1
        return Painter(self, (index % self.columns) * TILE, (index // self.columns) * TILE)

    def png(self):
        return png_bytes(self.pixels)


class Painter:
    def __init__(self, canvas, x, y):
        self.canvas, self.x, self.y = canvas, x, y

    def dot(self, x, y, colour):
        if 0 <= x < TILE and 0 <= y < TILE:
            self.canvas.pixels[self.y + y][self.x + x] = colour + (255,) if len(colour) == 3 else colour

    def fill(self, colour):
        self.rect(0, 0, TILE, TILE, colour)

    def rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.dot(xx, yy, colour)

    def disc(self, cx, cy, r, colour):
        for yy in range(TILE):
            for xx in range(TILE):
                if (xx - cx + 0.5) ** 2 + (yy - cy + 0.5) ** 2 <= r * r:
                    self.dot(xx, yy, colour)

    def speckle(self, colour, seed, count):
        """A few deterministic dots: grass blades, pebbles, sparkles."""
        state = seed * 2654435761 % 4294967296
        for _ in range(count):
            state = (state * 1103515245 + 12345) % 2147483648
            self.dot((state >> 8) % TILE, (state >> 16) % TILE, colour)

    def triangle(self, colour, top, base_y):
        """A peak from (8, top) widening to the full tile at base_y."""
        for yy in range(top, base_y + 1):
            half = (yy - top) * 8 // max(1, base_y - top)
            self.rect(8 - half, yy, 2 * half, 1, colour)


# --- tile sets ---------------------------------------------------------------------------

GRASS = (86, 160, 72)
GRASS_DARK = (60, 124, 52)
WATER = (48, 96, 196)
FOAM = (150, 190, 240)


def overworld():
    c = Canvas(8, 2)
    c.tile(1).fill(GRASS); c.tile(1).speckle(GRASS_DARK, 1, 10)
    t = c.tile(2); t.fill(GRASS); t.speckle((230, 220, 90), 2, 6); t.speckle((220, 90, 120), 3, 4)
    t = c.tile(3); t.fill(GRASS_DARK); t.disc(8, 7, 6, (34, 96, 40)); t.rect(7, 12, 2, 4, (96, 64, 32))
    t = c.tile(4); t.fill((84, 100, 60)); t.rect(2, 5, 6, 2, (60, 70, 48)); t.rect(9, 11, 5, 2, (60, 70, 48))
    t = c.tile(5); t.fill(GRASS); t.triangle((128, 116, 104), 2, 15); t.triangle((236, 236, 240), 2, 5)
    t = c.tile(6); t.fill((214, 196, 140)); t.speckle((180, 160, 110), 6, 8)
    t = c.tile(7); t.fill((200, 228, 244)); t.rect(3, 4, 8, 1, (255, 255, 255)); t.rect(6, 10, 7, 1, (255, 255, 255))
    t = c.tile(8); t.fill((120, 40, 24)); t.disc(5, 5, 3, (240, 120, 32)); t.disc(11, 11, 3, (250, 170, 40))
    t = c.tile(9); t.fill(GRASS); t.rect(3, 7, 10, 8, (220, 200, 160)); t.triangle((180, 60, 48), 1, 7)
    t.rect(7, 11, 2, 4, (96, 64, 32))
    t = c.tile(10); t.fill(GRASS); t.triangle((110, 100, 90), 1, 15); t.disc(8, 13, 3, (20, 16, 20))
    t = c.tile(11); t.fill(WATER); t.rect(0, 4, 16, 8, (150, 110, 64)); t.rect(0, 6, 16, 1, (110, 80, 48))
    t = c.tile(12); t.fill(GRASS); t.disc(8, 11, 7, (110, 170, 80)); t.speckle(GRASS_DARK, 12, 5)
    # Two frames of a blossom that opens and closes.
    t = c.tile(13); t.fill(GRASS); t.disc(8, 8, 2, (240, 220, 80))
    t = c.tile(14); t.fill(GRASS); t.disc(8, 8, 4, (240, 120, 160)); t.disc(8, 8, 2, (240, 220, 80))
    return c


def water():
    c = Canvas(2, 1)
    t = c.tile(1); t.fill(WATER); t.rect(2, 4, 5, 1, FOAM); t.rect(9, 11, 5, 1, FOAM)
    t = c.tile(2); t.fill((40, 80, 170)); t.rect(1, 7, 6, 1, FOAM); t.rect(8, 2, 4, 1, FOAM)
    return c


WALL = (196, 160, 120)
COBBLE = (170, 160, 150)


def town():
    c = Canvas(8, 3)
    t = c.tile(1); t.fill(COBBLE); t.speckle((140, 130, 124), 21, 12)
    t = c.tile(2); t.fill((110, 176, 84)); t.speckle((84, 140, 64), 22, 10)
    t = c.tile(3); t.fill(WALL); [t.rect(0, y, 16, 1, (160, 124, 92)) for y in (3, 7, 11, 15)]
    t = c.tile(4); t.fill((184, 64, 52)); [t.rect(0, y, 16, 1, (140, 44, 36)) for y in (4, 9, 14)]
    t = c.tile(5); t.fill((184, 64, 52)); t.rect(0, 12, 16, 4, (120, 40, 32))
    t = c.tile(6); t.fill(WALL); t.rect(4, 3, 8, 13, (110, 70, 40)); t.dot(10, 10, (230, 200, 80))
    t = c.tile(7); t.fill(WALL); t.rect(4, 4, 8, 7, (120, 170, 220)); t.rect(7, 4, 1, 7, (90, 60, 40))
    t = c.tile(8); t.fill((110, 176, 84)); t.rect(0, 5, 16, 2, (150, 110, 70)); t.rect(2, 3, 2, 10, (150, 110, 70))
    t.rect(12, 3, 2, 10, (150, 110, 70))
    t = c.tile(9); t.fill((176, 130, 84)); [t.rect(0, y, 16, 1, (150, 108, 68)) for y in (5, 11)]
    t = c.tile(10); t.fill((176, 130, 84)); t.rect(0, 4, 16, 9, (120, 80, 48))
    t = c.tile(11); t.fill((110, 176, 84)); t.disc(5, 6, 2, (230, 80, 90)); t.disc(11, 10, 2, (250, 220, 90))
    t = c.tile(12); t.fill(COBBLE); t.disc(8, 8, 6, (120, 120, 128)); t.disc(8, 8, 4, (48, 90, 180))
    t = c.tile(13); t.fill((206, 186, 140)); t.speckle((180, 160, 120), 23, 6)
    t = c.tile(14); t.fill((110, 176, 84)); t.disc(8, 7, 6, (40, 110, 50)); t.rect(7, 12, 2, 4, (96, 64, 32))
    # The fountain's water in two frames.
    t = c.tile(15); t.fill(COBBLE); t.disc(8, 8, 7, (130, 130, 140)); t.disc(8, 8, 5, (70, 120, 210))
    t.disc(8, 8, 1, (220, 240, 255))
    t = c.tile(16); t.fill(COBBLE); t.disc(8, 8, 7, (130, 130, 140)); t.disc(8, 8, 5, (70, 120, 210))
    t.disc(8, 8, 3, (220, 240, 255))
    t = c.tile(17); t.fill((90, 70, 60)); t.rect(2, 2, 12, 12, (70, 56, 48))
    # A stall's counter: talking across it reaches whoever stands behind.
    t = c.tile(18); t.fill(COBBLE); t.rect(0, 3, 16, 10, (150, 100, 56)); t.rect(0, 3, 16, 2, (196, 146, 90))
    t.rect(2, 7, 3, 3, (220, 80, 60)); t.rect(7, 7, 3, 3, (240, 200, 70)); t.rect(12, 8, 2, 2, (120, 190, 90))
    return c


ROCK = (70, 64, 80)
FLOOR = (52, 46, 58)


def cave():
    c = Canvas(8, 2)
    t = c.tile(1); t.fill(FLOOR); t.speckle((72, 64, 80), 31, 8)
    t = c.tile(2); t.fill(ROCK); t.rect(0, 13, 16, 3, (44, 40, 52)); t.speckle((100, 92, 110), 32, 9)
    t = c.tile(3); t.fill((60, 24, 20)); t.disc(8, 8, 5, (200, 80, 30)); t.disc(8, 8, 2, (250, 200, 60))
    t = c.tile(4); t.fill((150, 190, 220)); t.rect(2, 5, 9, 1, (230, 245, 255)); t.rect(5, 11, 8, 1, (230, 245, 255))
    t = c.tile(5); t.fill(FLOOR); t.triangle((110, 100, 120), 1, 15)
    t = c.tile(6); t.fill(FLOOR); t.rect(4, 0, 2, 16, (150, 110, 60)); t.rect(10, 0, 2, 16, (150, 110, 60))
    [t.rect(4, y, 8, 1, (150, 110, 60)) for y in (3, 8, 13)]
    # A lantern crystal that glows in two frames.
    t = c.tile(7); t.fill(FLOOR); t.disc(8, 9, 4, (90, 200, 190))
    t = c.tile(8); t.fill(FLOOR); t.disc(8, 9, 6, (60, 130, 130)); t.disc(8, 9, 4, (160, 250, 240))
    t = c.tile(9); t.fill((40, 50, 40)); t.speckle((70, 90, 60), 39, 10)
    t = c.tile(10); t.fill(FLOOR); t.rect(2, 3, 12, 13, (100, 70, 40)); t.rect(7, 3, 2, 13, (70, 48, 28))
    return c


# --- pictures of any size ----------------------------------------------------------------

def save_picture(name, rows):
    write_png(os.path.join(ROOT, name), rows)


def scatter(seed, count, width, height):
    """Deterministic positions: flakes, drops, stars."""
    state = seed
    points = []
    for _ in range(count):
        state = (state * 1103515245 + 12345) % 2147483648
        x = (state >> 8) % width
        state = (state * 1103515245 + 12345) % 2147483648
        points.append((x, (state >> 8) % height))
    return points


def dots(width, height, seed, count, radius, colour):
    """Round dots that wrap at the edges, so the picture tiles without seams."""
    rows = blank(width, height)
    for cx, cy in scatter(seed, count, width, height):
        for dy in range(-radius, radius + 1):
            for dx in range(-radius, radius + 1):
                if dx * dx + dy * dy <= radius * radius:
                    rows[(cy + dy) % height][(cx + dx) % width] = colour
    return rows


def streaks(width, height, seed, count, length, colour):
    """Slanted lines of rain (down and to the left), wrapping at the edges."""
    rows = blank(width, height)
    for cx, cy in scatter(seed, count, width, height):
        for i in range(length):
            rows[(cy + i) % height][(cx - i // 2) % width] = colour
    return rows


def soft_blobs(width, height, seed, count, radius, alpha):
    """White clouds of falling opacity: fog, wind and cloud banks."""
    centres = scatter(seed, count, width, height)

    def shade(x, y):
        best = 0.0
        for cx, cy in centres:
            dx = min(abs(x - cx), width - abs(x - cx))
            dy = min(abs(y - cy), height - abs(y - cy))
            best = max(best, 1.0 - math.sqrt(dx * dx + dy * dy) / radius)
        return (255, 255, 255, int(alpha * best)) if best > 0 else CLEAR
    return picture(width, height, shade)


# --- effect overlays (TMX) ---------------------------------------------------------------

# name: (map pixel size, tile size, sheet, sheet picture maker)
OVERLAYS = {
    "EffectRainOverlay1.tmx": (120, 80, 40, "EffectRain.png",
                               lambda: streaks(120, 80, 11, 40, 9, (200, 220, 255, 170))),
    "EffectRainOverlay2.tmx": (256, 256, 64, "EffectRainGusts.png",
                               lambda: streaks(128, 128, 23, 18, 14, (210, 225, 255, 110))),
    "EffectRainOverlay3.tmx": (256, 256, 64, "EffectRainWinds.png",
                               lambda: soft_blobs(128, 128, 37, 3, 40, 60)),
    "EffectFogOverlay1.tmx": (256, 256, 64, "EffectFog.png", lambda: soft_blobs(128, 128, 41, 4, 48, 160)),
    "EffectDenseFogOverlay1.tmx": (256, 256, 64, "EffectDenseFog.png",
                                   lambda: soft_blobs(128, 128, 43, 7, 56, 230)),
    "EffectFogOverlay2.tmx": (256, 256, 64, "EffectFog2.png", lambda: soft_blobs(128, 128, 47, 3, 60, 140)),
}


def overlay_tmx(map_width, map_height, tile, sheet, sheet_width, sheet_height):
    """A map of one layer that walks the sheet's tiles in order, as the map reader reads TMX."""
    columns, rows = map_width // tile, map_height // tile
    sheet_tiles = (sheet_width // tile) * (sheet_height // tile)
    cells = [str(1 + (x + y * columns) % sheet_tiles) for y in range(rows) for x in range(columns)]
    data = ",\n".join(",".join(cells[y * columns:(y + 1) * columns]) for y in range(rows))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<map version="1.0" orientation="orthogonal" width="%d" height="%d" tilewidth="%d" tileheight="%d">\n'
            ' <tileset firstgid="1" name="%s" tilewidth="%d" tileheight="%d">\n'
            '  <image source="%s" width="%d" height="%d"/>\n'
            ' </tileset>\n'
            ' <layer name="Effect" width="%d" height="%d">\n'
            '  <data encoding="csv">\n%s\n</data>\n'
            ' </layer>\n'
            '</map>\n') % (columns, rows, tile, tile, sheet[:-4], tile, tile, sheet, sheet_width, sheet_height,
                           columns, rows, data)


def write_overlays():
    for name, (width, height, tile, sheet, make) in sorted(OVERLAYS.items()):
        rows = make()
        save_picture(sheet, rows)
        write_output(name, overlay_tmx(width, height, tile, sheet, len(rows[0]), len(rows)).encode("utf-8"))


# --- tiled effect pictures ---------------------------------------------------------------

def sky(width, height):
    """The main menu's sky: a blue gradient with soft cloud banks."""
    clouds = soft_blobs(width, height, 53, 6, 50, 200)

    def shade(x, y):
        base = (70 + 60 * y // height, 120 + 70 * y // height, 210, 255)
        a = clouds[y][x][3] / 255.0
        return tuple(int(base[i] * (1 - a) + 255 * a) for i in range(3)) + (255,)
    return picture(width, height, shade)


def haze(size):
    """A pale ring that thickens toward the edge: dreams are hazy at the borders."""
    def shade(x, y):
        r = math.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5) / (size / 2)
        return (235, 220, 255, int(220 * min(1.0, r) ** 2))
    return picture(size, size, shade)


TILED_PICTURES = {
    "BlizzardSnow1.png": lambda: dots(128, 128, 61, 40, 1, (255, 255, 255, 230)),
    "BlizzardSnow2.png": lambda: dots(128, 128, 67, 18, 2, (240, 245, 255, 200)),
    "BlizzardClouds.png": lambda: soft_blobs(128, 128, 71, 3, 50, 120),
    "SnowFlakes1.png": lambda: dots(128, 128, 73, 16, 1, (255, 255, 255, 220)),
    "SnowFlakes2.png": lambda: dots(128, 128, 79, 8, 2, (255, 255, 255, 200)),
    "SnowWinds.png": lambda: soft_blobs(128, 128, 83, 2, 40, 70),
    "MainMenuBackground.png": lambda: sky(256, 256),
    "DreamHaze.png": lambda: haze(128),
}


# --- the nexus -----------------------------------------------------------------------------

NEXUS_SIZE = 128


def hue(angle):
    """A bright colour around the wheel, angle in turns."""
    sector = (angle % 1.0) * 6
    i, f = int(sector), sector - int(sector)
    q, t = int(255 * (1 - f)), int(255 * f)
    return [(255, t, 0), (q, 255, 0), (0, 255, t), (0, q, 255), (t, 0, 255), (255, 0, q)][i] + (255,)


def in_disc(x, y, size=NEXUS_SIZE):
    return math.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5) <= size / 2


def polar(x, y):
    dx, dy = x - NEXUS_SIZE / 2 + 0.5, y - NEXUS_SIZE / 2 + 0.5
    return math.hypot(dx, dy), math.atan2(dy, dx) / (2 * math.pi)


def spiral(offset):
    def shade(x, y):
        r, a = polar(x, y)
        if not in_disc(x, y):
            return CLEAR
        band = int(r / 8 + a * 4 + offset) % 2
        return (255, 255, 255, 160) if band else (40, 0, 80, 120)
    return shade


def starburst(x, y):
    r, a = polar(x, y)
    reach = NEXUS_SIZE / 2 * (0.55 + 0.45 * abs(math.cos(a * 8 * math.pi)))
    return CLEAR if r < reach else (0, 0, 0, 255)


NEXUS_IMAGES = {
    "colorBarsImageView": ("NexusColorBars.png", lambda x, y: hue(x / NEXUS_SIZE)[:3] + (200,)),
    "colorWheelImageView": ("NexusColorWheel.png",
                            lambda x, y: hue(polar(x, y)[1]) if in_disc(x, y) else CLEAR),
    "hypnoWheel1ImageView": ("NexusHypnoWheel1.png", spiral(0)),
    "hypnoWheel2ImageView": ("NexusHypnoWheel2.png", spiral(1)),
    "starburstMaskImageView": ("NexusStarburstMask.png", starburst),
}
NEXUS_ORDER = ["colorBarsImageView", "colorWheelImageView", "hypnoWheel1ImageView", "hypnoWheel2ImageView",
               "starburstMaskImageView"]


# --- interface files -----------------------------------------------------------------------

def interface(root):
    # Neither file animates, so neither names an animator.
    return plist_bytes({"view": root})


def control_interface():
    """The second screen's panel, 240 x 160: the status strip on top, the pad below, kept together in
    the middle of a screen of another shape."""
    status_button = view("statusButton", (200, 4, 36, 24), cls="KUButton",
                         stateBackgroundImages={"Normal": "VirtualPadStatusButton.png"})
    status_view = view("statusView", (0, 0, 240, 32), background=(0.18, 0.2, 0.3, 1.0), subviews=[status_button])
    status = view("statusContainer", (0, 0, 240, 40), subviews=[status_view], clipsToBounds=True)
    pad = view("dpadImageView", (16, 28, 64, 64), cls="KUImageView", imageName="VirtualPadNeutral.png")
    secondary = view("secondaryButton", (150, 52, 32, 32), cls="KUButton",
                     stateBackgroundImages={"Normal": "VirtualPadSecondaryButton.png"})
    primary = view("primaryButton", (194, 40, 32, 32), cls="KUButton",
                   stateBackgroundImages={"Normal": "VirtualPadPrimaryButton.png"})
    controller = view("virtualControllerView", (0, 40, 240, 120), subviews=[pad, secondary, primary])
    # Fitted as every screen is: in a window of another shape the strip and the pad stay together
    # in the middle over the panel's colour, which fills the whole screen.
    return interface(fit_design(view("controlView", (0, 0, 240, 160), background=(0.08, 0.08, 0.12, 1.0),
                                     subviews=[status, controller])))


def nexus_interface():
    layers = [view(key, (120, 80, 256, 256), cls="KUImageView", anchor={"x": 0.5, "y": 0.5},
                   imageName=NEXUS_IMAGES[key][0]) for key in NEXUS_ORDER]
    return interface(fit_design(view("nexusView", (0, 0, 240, 160), subviews=layers, clipsToBounds=True)))


# --- the pad's pictures ----------------------------------------------------------------------

PAD = 64
PAD_ARMS = {"Up": (24, 0, 16, 24), "Down": (24, 40, 16, 24), "Left": (0, 24, 24, 16), "Right": (40, 24, 24, 16)}


def pad_picture(lit):
    """A cross of four arms round a hub; the pressed arm is lit."""
    def shade(x, y):
        for arm, (ax, ay, aw, ah) in PAD_ARMS.items():
            if ax <= x < ax + aw and ay <= y < ay + ah:
                return (250, 210, 90, 255) if arm == lit else (150, 150, 165, 255)
        return (110, 110, 125, 255) if 24 <= x < 40 and 24 <= y < 40 else CLEAR
    return picture(PAD, PAD, shade)


def button_picture(width, height, fill):
    """A round-cornered button face with a darker rim."""
    rim = tuple(c * 2 // 3 for c in fill) + (255,)
    radius = min(width, height) // 2

    def shade(x, y):
        cx = min(max(x + 0.5, radius), width - radius)
        cy = min(max(y + 0.5, radius), height - radius)
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        return CLEAR if d > radius else rim if d > radius - 2 else fill + (255,)
    return picture(width, height, shade)


PAD_BUTTONS = {
    "VirtualPadPrimaryButton.png": (32, 32, (220, 80, 80)),
    "VirtualPadSecondaryButton.png": (32, 32, (80, 120, 220)),
    "VirtualPadStatusButton.png": (36, 24, (220, 180, 70)),
}


def arrow_picture():
    """32 x 256, pointing down from the middle of its top edge: a shaft and a head."""
    def shade(x, y):
        if y >= 224:
            half = (255 - y) * 16 // 32
            return (255, 240, 120, 230) if abs(x - 15.5) <= half else CLEAR
        return (255, 240, 120, 200) if 12 <= x < 20 else CLEAR
    return picture(32, 256, shade)


def write_pad_and_effects():
    save_picture("Arrow.png", arrow_picture())
    for lit in ("Up", "Down", "Left", "Right", "Neutral"):
        save_picture("VirtualPad%s.png" % lit, pad_picture(lit))
    for name, (width, height, fill) in sorted(PAD_BUTTONS.items()):
        save_picture(name, button_picture(width, height, fill))
    write_output("Control.kinterface", control_interface())
    write_overlays()
    for name, make in sorted(TILED_PICTURES.items()):
        save_picture(name, make())
    for key in NEXUS_ORDER:
        image, shade = NEXUS_IMAGES[key]
        save_picture(image, picture(NEXUS_SIZE, NEXUS_SIZE, shade))
    write_output("NexusEffect.kinterface", nexus_interface())


def main():
    sets = {"overworld": overworld(), "water": water(), "town": town(), "cave": cave()}
    for key, canvas in sets.items():
        write_output(TILESETS[key] + ".png", canvas.png())
    write_pad_and_effects()


if __name__ == "__main__":
    main()
