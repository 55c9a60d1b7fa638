#!/usr/bin/env python3
"""The battles' pictures, drawn by code in the style of the map's sprites: flat shapes in two or
three shades of a creature's own colours, a few detail pixels and the party's dark outline.

  enemy_pictures()   each demo enemy's portrait, {"Enemy<portrait>.png": rows}, at the sizes of
                     ENEMIES; the cavern's boss, the Lantern Wraith, is the largest
  backgrounds()      {"BattleBackground_<name>.png": rows}, 240 x 160, one for each place a
                     battle happens: "Field" (where a map names none), "Grass" (the road),
                     "Forest", "Cave" (the Lantern Cavern) and "Town"

The enemies stand in a row across the top 64 points of the screen, centred at y 32, and the
panels cover the screen below y 64 except at its sides: each background puts its horizon just
above the middle of that row, so the enemies stand on its ground.

make_battle_screen_content.py writes them; this module writes nothing. Deterministic: the same
calls give the same pixels.
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import blank  # noqa: E402
from make_sprite_content import OUTLINE  # noqa: E402

CLEAR = (0, 0, 0, 0)
WIDTH, HEIGHT = 240, 160


class Numbers:
    """A fixed sequence of whole numbers, so a landscape comes out the same every run."""

    def __init__(self, seed):
        self.state = seed * 2654435761 % 4294967296

    def below(self, limit):
        self.state = (self.state * 1103515245 + 12345) % 2147483648
        return (self.state >> 8) % limit


class Canvas:
    """RGBA pixels drawn with filled shapes. A shape given `over` paints only the pixels that
    already hold one of those colours: that is how a shade or a highlight stays inside a part."""

    def __init__(self, width, height, fill=CLEAR):
        self.width, self.height = width, height
        self.pixels = blank(width, height, fill)

    def dot(self, x, y, colour, over=None):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return
        if over is not None and self.pixels[y][x][:3] not in over:
            return
        self.pixels[y][x] = colour + (255,) if len(colour) == 3 else colour

    def rect(self, x, y, w, h, colour, over=None):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.dot(xx, yy, colour, over)

    def ellipse(self, cx, cy, rx, ry, colour, over=None):
        """Every pixel whose centre lies in the ellipse round (cx, cy)."""
        for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
                if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                    self.dot(x, y, colour, over)

    def polygon(self, points, colour, over=None):
        """Every pixel whose centre lies inside the polygon (even-odd rule)."""
        top = int(min(p[1] for p in points))
        bottom = int(max(p[1] for p in points)) + 1
        for y in range(top, bottom + 1):
            centre = y + 0.5
            crossings = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= centre < y1) or (y1 <= centre < y0):
                    crossings.append(x0 + (centre - y0) * (x1 - x0) / (y1 - y0))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                for x in range(int(left - 0.5) - 1, int(right + 0.5) + 1):
                    if left <= x + 0.5 < right:
                        self.dot(x, y, colour, over)

    def line(self, x0, y0, x1, y1, colour, over=None):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(x0 + round((x1 - x0) * i / steps), y0 + round((y1 - y0) * i / steps), colour, over)

    def outline(self, colour=OUTLINE):
        """The party's dark rim on every clear pixel beside the figure (not across corners)."""
        solid = [[p[3] > 0 for p in row] for row in self.pixels]
        for y in range(self.height):
            for x in range(self.width):
                if solid[y][x]:
                    continue
                near = ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1))
                if any(0 <= nx < self.width and 0 <= ny < self.height and solid[ny][nx] for nx, ny in near):
                    self.dot(x, y, colour)

    def speckle(self, colour, seed, count, box=None, over=None):
        """Scattered dots from a fixed sequence: grass blades, pebbles, glints."""
        x0, y0, w, h = box or (0, 0, self.width, self.height)
        numbers = Numbers(seed)
        for _ in range(count):
            self.dot(x0 + numbers.below(w), y0 + numbers.below(h), colour, over)


# --- the enemies ---------------------------------------------------------------------------

BAT = {"body": (70, 50, 90), "dark": (46, 32, 62), "wing": (110, 80, 140), "light": (146, 112, 176),
       "eye": (250, 220, 80), "fang": (244, 240, 232)}
SLIME = {"body": (80, 190, 110), "dark": (50, 138, 78), "light": (180, 240, 190), "eye": (20, 40, 30),
         "glint": (250, 255, 250)}
WOLF = {"fur": (150, 150, 160), "dark": (96, 96, 110), "light": (196, 196, 206), "eye": (250, 220, 80),
        "nose": (20, 20, 30), "fang": (244, 240, 232)}
BONE = {"bone": (236, 232, 220), "shade": (200, 196, 184), "dark": (150, 146, 136), "ember": (230, 80, 50),
        "blade": (180, 188, 200), "hilt": (120, 90, 60)}
WRAITH = {"cloak": (40, 44, 70), "hood": (24, 26, 44), "rim": (70, 76, 112), "warm": (112, 92, 86),
          "dusk": (72, 64, 84), "glow": (160, 250, 240), "hand": (120, 150, 170), "lamp": (250, 200, 80),
          "flame": (255, 250, 220), "brass": (150, 110, 50)}


def draw_bat(c):
    """Wings spread wide with scalloped edges, ears up, yellow eyes and two fangs."""
    p = BAT
    for side in (-1, 1):
        def x(v):
            return 16 + side * v
        wing = [(x(3), 9), (x(8), 4), (x(12), 3), (x(15), 5), (x(14.5), 16), (x(12), 14), (x(10), 17),
                (x(7.5), 14), (x(5), 16), (x(3), 14)]
        c.polygon(wing, p["wing"])
        # The finger bones fan out from the shoulder to the scallops' points.
        for tip in ((14.5, 15), (10, 16), (5, 15)):
            c.line(int(x(3)), 9, int(x(tip[0])) - (1 if side > 0 else 0), tip[1], p["dark"])
        c.line(int(x(3)), 9, int(x(12)) - (1 if side > 0 else 0), 4, p["light"], over=(p["wing"],))
        # Ears.
        c.polygon([(x(1), 6), (x(4), 1), (x(4), 7)], p["body"])
    c.ellipse(16, 11.5, 4.5, 6, p["body"])
    c.ellipse(17.5, 14, 3, 4, p["dark"], over=(p["body"],))
    c.ellipse(15, 9, 1.6, 1.6, p["light"], over=(p["body"],))
    for ex in (14, 17):
        c.dot(ex, 10, p["eye"])
    c.dot(14, 13, p["fang"])
    c.dot(17, 13, p["fang"])
    c.rect(14, 18, 1, 2, p["dark"])
    c.rect(17, 18, 1, 2, p["dark"])


def draw_slime(c):
    """A drop of jelly sagging on the ground: a pointed crown, a glossy shine, round eyes."""
    p = SLIME
    c.polygon([(16, 1), (21, 6), (10, 6)], p["body"])
    c.ellipse(16, 13, 13, 9.5, p["body"])
    c.rect(3, 14, 26, 7, p["body"])
    c.rect(2, 19, 28, 3, p["body"])
    # Shade under the belly and down the right flank.
    c.ellipse(19, 19, 12, 7, p["dark"], over=(p["body"],))
    c.rect(2, 21, 28, 1, p["dark"], over=(p["body"],))
    c.ellipse(16, 13, 10, 6, p["body"], over=(p["dark"],))
    # Shine.
    c.ellipse(9, 8, 2.6, 1.6, p["light"])
    c.dot(13, 5, p["light"])
    c.dot(8, 8, p["glint"])
    for ex in (11, 19):
        c.rect(ex, 11, 2, 3, p["eye"])
        c.dot(ex, 11, p["glint"])
    c.line(14, 16, 17, 16, p["eye"])
    c.dot(13, 15, p["eye"])
    c.dot(18, 15, p["eye"])


def draw_wolf(c):
    """A grey wolf in profile, head low to the left: ears back, fangs bared, a bushy tail."""
    p = WOLF
    # Far legs in shadow first, the near legs over them: a straight foreleg, a bent hind leg.
    c.polygon([(18, 19), (21, 19), (21, 28), (18, 28)], p["dark"])
    c.polygon([(35, 18), (39, 19), (38, 28), (35, 28)], p["dark"])
    c.ellipse(27, 16, 14, 7.5, p["fur"])
    for hx in (19, 23, 27):
        c.polygon([(hx, 10), (hx + 2, 7), (hx + 4, 10)], p["fur"])
    c.polygon([(37, 12), (45, 4), (47, 7), (44, 14), (39, 19)], p["fur"])
    c.polygon([(42, 8), (45, 4), (47, 7), (45, 10)], p["light"])
    c.polygon([(12, 17), (18, 17), (17, 27), (13, 27)], p["fur"])
    c.rect(11, 27, 6, 2, p["dark"])
    c.ellipse(33, 18, 5, 5.5, p["fur"])
    c.polygon([(31, 21), (36, 21), (34, 27), (31, 27)], p["fur"])
    c.rect(29, 27, 6, 2, p["dark"])
    # Head and snout.
    c.ellipse(12, 12, 7, 6, p["fur"])
    c.polygon([(6, 11), (1, 14), (1, 17), (9, 18), (11, 14)], p["fur"])
    c.polygon([(9, 8), (12, 1), (15, 7)], p["fur"])
    c.polygon([(13, 8), (17, 2), (18, 9)], p["dark"])
    # Shade: belly, under the jaw, the ruff behind the head; light along the back.
    c.ellipse(27, 22, 10, 3, p["dark"], over=(p["fur"],))
    c.line(34, 16, 31, 22, p["dark"], over=(p["fur"],))
    c.rect(1, 17, 9, 1, p["dark"], over=(p["fur"],))
    c.polygon([(16, 8), (21, 11), (17, 18), (14, 16)], p["dark"], over=(p["fur"],))
    c.ellipse(28, 10, 11, 2.5, p["light"], over=(p["fur"],))
    c.speckle(p["light"], 7, 6, (13, 14, 4, 4), over=(p["fur"], p["dark"]))
    c.ellipse(11, 8, 3, 1.5, p["light"], over=(p["fur"],))
    c.dot(11, 3, p["nose"])
    # Face.
    c.rect(8, 10, 3, 2, p["eye"])
    c.dot(8, 10, p["nose"])
    c.rect(1, 14, 2, 2, p["nose"])
    c.line(2, 17, 8, 17, p["nose"])
    c.dot(4, 18, p["fang"])
    c.dot(7, 18, p["fang"])


def draw_skeleton(c):
    """A skeleton facing the party: a skull with ember eyes, ribs, bony limbs and a rusty sword."""
    p = BONE
    # Skull and jaw.
    c.ellipse(16, 8, 6.5, 6.5, p["bone"])
    c.rect(12, 12, 8, 5, p["bone"])
    c.ellipse(18.5, 10, 4, 5, p["shade"], over=(p["bone"],))
    c.rect(12, 3, 2, 2, (255, 255, 248), over=(p["bone"],))
    c.rect(12, 8, 3, 3, OUTLINE)
    c.rect(17, 8, 3, 3, OUTLINE)
    c.dot(13, 9, p["ember"])
    c.dot(18, 9, p["ember"])
    c.dot(15, 12, OUTLINE)
    c.dot(16, 12, OUTLINE)
    for tx in (13, 15, 17, 19):
        c.dot(tx, 15, OUTLINE)
    # Spine, ribs and pelvis.
    c.rect(15, 17, 2, 16, p["shade"])
    for i, ry in enumerate((19, 22, 25)):
        half = 7 - i
        c.rect(16 - half, ry, 2 * half, 2, p["bone"])
        c.rect(16 - half, ry + 1, 2 * half, 1, p["shade"])
    c.rect(10, 17, 12, 1, p["bone"])
    c.polygon([(10, 29), (22, 29), (20, 34), (12, 34)], p["bone"])
    c.rect(13, 31, 6, 3, p["shade"])
    # Arms: upper and lower bones with a joint; the right hand grips the sword.
    c.line(9, 18, 7, 26, p["bone"])
    c.line(10, 18, 8, 26, p["shade"])
    c.line(7, 27, 6, 33, p["bone"])
    c.rect(5, 33, 3, 2, p["shade"])
    c.line(22, 18, 24, 25, p["bone"])
    c.line(23, 18, 25, 25, p["shade"])
    c.line(25, 26, 26, 30, p["bone"])
    c.rect(25, 30, 3, 3, p["shade"])
    c.rect(26, 10, 2, 20, p["blade"])
    c.line(27, 10, 27, 29, p["dark"])
    c.dot(26, 15, (150, 90, 60))
    c.dot(27, 22, (150, 90, 60))
    c.rect(23, 29, 8, 1, p["hilt"])
    c.rect(26, 30, 2, 4, p["hilt"])
    # Legs: thigh, knee, shin, foot.
    for lx, foot in ((12, -2), (18, 2)):
        c.rect(lx, 34, 2, 6, p["bone"])
        c.rect(lx - 1, 40, 4, 2, p["shade"])
        c.rect(lx, 42, 2, 3, p["bone"])
        c.rect(lx + min(0, foot), 45, 4, 2, p["shade"])


def draw_wraith(c):
    """The cavern's boss: a tall hooded shade whose robe frays into tatters, glowing eyes in the
    hood's dark, a bony hand holding the stolen lantern out to its side, the lantern's light
    warming the robe there."""
    p = WRAITH
    robe = [(15, 3), (21, 1), (26, 5), (28, 14), (31, 30), (34, 42), (32, 44), (30, 41), (28, 46), (25, 42),
            (22, 46), (19, 42), (16, 46), (13, 42), (10, 46), (8, 41), (5, 44), (3, 42), (7, 30), (10, 14)]
    c.polygon(robe, p["cloak"])
    # Folds of the robe and its lit edge.
    for fx0, fx1 in ((13, 10), (18, 17), (23, 25)):
        c.line(fx0, 20, fx1, 41, p["hood"], over=(p["cloak"],))
    c.polygon([(22, 3), (26, 6), (28, 16), (31, 30), (34, 42), (32, 43), (29, 30), (26, 16)], p["rim"],
              over=(p["cloak"],))
    # Hood and its opening.
    c.ellipse(18, 11, 7, 8, p["cloak"])
    c.ellipse(18, 12, 4.5, 5.5, p["hood"])
    c.ellipse(22, 8, 2.5, 5, p["rim"], over=(p["cloak"],))
    c.dot(16, 11, p["glow"])
    c.dot(20, 11, p["glow"])
    c.dot(16, 12, (90, 170, 170))
    c.dot(20, 12, (90, 170, 170))
    # The arm reaching out to the right, its hand round the lantern's ring.
    c.polygon([(24, 18), (32, 19), (32, 23), (25, 24)], p["cloak"])
    c.line(25, 19, 31, 19, p["rim"])
    c.rect(32, 19, 3, 3, p["hand"])
    c.dot(33, 22, p["hand"])
    # The lantern: a brass cap and ring, glass with the flame inside, a brass base.
    c.rect(33, 23, 1, 2, p["brass"])
    c.rect(30, 25, 8, 2, p["brass"])
    c.rect(31, 27, 6, 8, p["lamp"])
    c.rect(33, 29, 2, 4, p["flame"])
    c.dot(34, 28, p["flame"])
    c.rect(31, 27, 1, 8, p["brass"])
    c.rect(36, 27, 1, 8, p["brass"])
    c.rect(30, 35, 8, 2, p["brass"])
    # Its light on the robe below the arm.
    for y in range(22, 40):
        for x in range(22, 38):
            reach = ((x + 0.5 - 31) / 7) ** 2 + ((y + 0.5 - 31) / 8) ** 2
            if reach < 1.0:
                c.dot(x, y, p["warm"] if reach < 0.5 else p["dusk"], over=(p["cloak"], p["rim"]))


# (width, height, draw): each picture's size is its enemy's size on the battle field.
ENEMIES = {
    "Bat": (32, 24, draw_bat),
    "Slime": (32, 24, draw_slime),
    "Wolf": (48, 32, draw_wolf),
    "Skeleton": (32, 48, draw_skeleton),
    "LanternWraith": (40, 48, draw_wraith),
}


def enemy(name):
    width, height, draw = ENEMIES[name]
    canvas = Canvas(width, height)
    draw(canvas)
    edges = [canvas.pixels[0], canvas.pixels[-1], [row[0] for row in canvas.pixels], [row[-1] for row in canvas.pixels]]
    if any(p[3] for edge in edges for p in edge):
        raise SystemExit("%s touches the edge of its picture, where its outline would be lost" % name)
    canvas.outline()
    return canvas.pixels


def enemy_pictures():
    return {"Enemy%s.png" % name: enemy(name) for name in ENEMIES}


# --- the backgrounds -----------------------------------------------------------------------

HORIZON = 38
# The places' colours, those of their map tiles.
SKY = [(108, 160, 224), (132, 182, 236), (160, 204, 244), (196, 226, 248)]
GRASS = (86, 160, 72)
GRASS_DARK = (60, 124, 52)
GRASS_FAR = (110, 170, 86)
ROAD = (214, 196, 140)
ROAD_DARK = (180, 160, 110)
MOUNTAIN = (128, 116, 104)
MOUNTAIN_DARK = (104, 94, 86)
SNOW = (236, 236, 240)
SNOW_SHADE = (200, 204, 216)
ROCK = (70, 64, 80)
ROCK_DARK = (44, 40, 52)
ROCK_LIGHT = (100, 92, 110)
FLOOR = (52, 46, 58)
CRYSTAL = (90, 200, 190)
CRYSTAL_LIGHT = (160, 250, 240)
WALL = (196, 160, 120)
WALL_DARK = (160, 124, 92)
ROOF = (184, 64, 52)
ROOF_DARK = (140, 44, 36)
COBBLE = (170, 160, 150)


def sky(c, colours, bottom):
    """Bands of colour from the top to bottom, each meeting the next in a chequered row."""
    band = bottom / len(colours)
    for y in range(bottom):
        index = min(len(colours) - 1, int(y / band))
        meets = index + 1 < len(colours) and int((y + 1) / band) > index
        for x in range(c.width):
            c.dot(x, y, colours[index + 1] if meets and (x + y) % 2 else colours[index])


def cloud(c, x, y, size, light=(250, 252, 255), shade=(206, 222, 240)):
    c.ellipse(x, y + size * 0.3, size * 1.6, size * 0.6, shade)
    c.ellipse(x - size * 0.2, y, size, size * 0.7, light)
    c.ellipse(x + size * 0.7, y + size * 0.1, size * 0.7, size * 0.5, light)
    c.rect(int(x - size * 1.5), int(y + size * 0.55), int(size * 3), 1, shade)


def skyline(width, base, height, seed, step):
    """The top row of a range of hills from the left edge to the right, with whether each column
    lies on a slope falling to the right: peaks at fixed steps up to height above base, straight
    slopes between."""
    numbers = Numbers(seed)
    points = [base - numbers.below(height + 1) for _ in range(width // step + 2)]
    return [(points[x // step] + (points[x // step + 1] - points[x // step]) * (x % step) // step,
             points[x // step + 1] > points[x // step]) for x in range(width)]


def ridge(c, base, height, colour, seed, step=12):
    """A range of hills filled down to the bottom of the picture."""
    for x, (top, _) in enumerate(skyline(c.width, base, height, seed, step)):
        c.rect(x, top, 1, c.height - top, colour)


def mountains(c, base, height, seed, step):
    """Peaks with their slopes that face right in shadow and snow on the highest tops."""
    snow_line = base - height * 2 // 3
    for x, (top, falling) in enumerate(skyline(c.width, base, height, seed, step)):
        c.rect(x, top, 1, c.height - top, MOUNTAIN_DARK if falling else MOUNTAIN)
        if top < snow_line:
            c.rect(x, top, 1, (snow_line - top) // 2 + 1, SNOW_SHADE if falling else SNOW)


def ground(c, top, colours):
    """Bands of ground that widen toward the viewer, so the flat land seems to recede."""
    y, index = top, 0
    while y < c.height:
        depth = 2 + (y - top) // 5
        c.rect(0, y, c.width, depth, colours[index % len(colours)])
        y, index = y + depth, index + 1


def tufts(c, colour, seed, top, count, over=None):
    """Blades of grass in little V shapes, larger and further apart near the viewer."""
    numbers = Numbers(seed)
    for _ in range(count):
        y = top + 2 + numbers.below(c.height - top - 2)
        x = numbers.below(c.width)
        tall = 1 + (y - top) // 30
        for i in range(tall + 1):
            c.dot(x - 1 - i // 2, y - i, colour, over)
            c.dot(x + 1 + i // 2, y - i, colour, over)
        c.dot(x, y, colour, over)


def flowers(c, colours, seed, top, count, over):
    """Dots of colour in the grass, little crosses near the viewer."""
    numbers = Numbers(seed)
    for i in range(count):
        y = top + 3 + numbers.below(c.height - top - 3)
        x = numbers.below(c.width)
        if c.pixels[y][x][:3] not in over:
            continue
        c.dot(x, y, colours[i % len(colours)])
        if y > top + 40:
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                c.dot(x + dx, y + dy, colours[i % len(colours)])
            c.dot(x, y, (250, 240, 120))


def tree(c, x, base, size, leaf=(34, 96, 40), dark=(24, 70, 30), light=(60, 130, 56), trunk=(96, 64, 32)):
    c.rect(x - max(1, size // 5), base - size, max(2, size * 2 // 5), size, trunk)
    c.ellipse(x, base - size * 1.3, size * 0.8, size * 0.8, leaf)
    c.ellipse(x + size * 0.25, base - size * 1.1, size * 0.6, size * 0.6, dark, over=(leaf,))
    c.ellipse(x - size * 0.3, base - size * 1.55, size * 0.35, size * 0.3, light, over=(leaf,))


def grass_background():
    """The road across the overworld's grass: sky and clouds, hills with a line of trees, the
    dirt road winding in from the horizon through the meadow."""
    c = Canvas(WIDTH, HEIGHT)
    sky(c, SKY, HORIZON)
    for x, y, size in ((34, 8, 7), (150, 5, 5), (205, 14, 8), (98, 18, 4)):
        cloud(c, x, y, size)
    ridge(c, HORIZON - 4, 8, (124, 168, 120), 3, step=20)
    ridge(c, HORIZON - 1, 4, (92, 144, 84), 5, step=9)
    for x in range(4, WIDTH, 13):
        tree(c, x + (x * 7) % 5, HORIZON + 1, 4)
    ground(c, HORIZON, [GRASS_FAR, GRASS, (92, 166, 76), GRASS])
    # The road: a band that widens and drifts as it comes toward the viewer.
    for y in range(HORIZON, HEIGHT):
        t = (y - HORIZON) / (HEIGHT - HORIZON)
        centre = 150 - 70 * t * t
        half = 3 + 46 * t
        c.rect(int(centre - half), y, int(2 * half), 1, ROAD)
        c.dot(int(centre - half) - 1, y, ROAD_DARK)
        c.dot(int(centre + half), y, ROAD_DARK)
    c.speckle(ROAD_DARK, 11, 160, (0, HORIZON + 6, WIDTH, HEIGHT - HORIZON - 6), over=(ROAD,))
    c.speckle((236, 222, 172), 12, 60, (0, HORIZON + 10, WIDTH, HEIGHT - HORIZON - 10), over=(ROAD,))
    tufts(c, GRASS_DARK, 13, HORIZON, 260, over=(GRASS, GRASS_FAR, (92, 166, 76)))
    flowers(c, [(230, 220, 90), (220, 90, 120), (250, 250, 250)], 14, HORIZON, 70, (GRASS, GRASS_FAR, (92, 166, 76)))
    return c.pixels


def field_background():
    """Open land where a map names no place of its own: far mountains with snow, a plain."""
    c = Canvas(WIDTH, HEIGHT)
    sky(c, [(92, 140, 212)] + SKY[1:], HORIZON)
    for x, y, size in ((60, 10, 6), (180, 7, 7)):
        cloud(c, x, y, size)
    mountains(c, HORIZON - 4, 24, 21, 18)
    ridge(c, HORIZON - 2, 5, (110, 150, 90), 23, step=10)
    ground(c, HORIZON, [GRASS_FAR, (98, 164, 80), GRASS, (98, 164, 80)])
    tufts(c, GRASS_DARK, 24, HORIZON, 300)
    flowers(c, [(230, 220, 90), (250, 250, 250)], 25, HORIZON, 40, (GRASS, GRASS_FAR, (98, 164, 80)))
    return c.pixels


def forest_background():
    """Among the forest's trees: trunks standing in the shade under a roof of leaves, ferns on
    the mossy floor, a little light falling between the crowns."""
    c = Canvas(WIDTH, HEIGHT, (30, 70, 36, 255))
    numbers = Numbers(31)
    for x in range(-6, WIDTH, 17):
        wide = 4 + numbers.below(4)
        c.rect(x + numbers.below(6), 0, wide, HORIZON + 2, (58, 44, 30))
    for x in range(2, WIDTH, 29):
        wide = 8 + numbers.below(5)
        left = x + numbers.below(8)
        c.rect(left, 0, wide, HORIZON + 6, (96, 64, 32))
        c.rect(left + wide - 3, 0, 3, HORIZON + 6, (72, 48, 26))
        c.rect(left + 2, 10 + numbers.below(20), 2, 3, (124, 88, 48))
        c.rect(left - 2, HORIZON + 4, wide + 4, 2, (72, 48, 26))
    # The crowns above, with light breaking through.
    for x in range(-10, WIDTH + 10, 14):
        size = 10 + numbers.below(7)
        c.ellipse(x, 2 + numbers.below(6), size, size * 0.7, (34, 96, 40))
        c.ellipse(x + 4, 6 + numbers.below(6), size * 0.6, size * 0.4, (24, 70, 30))
    c.speckle((90, 160, 80), 32, 90, (0, 0, WIDTH, 14), over=((34, 96, 40),))
    c.speckle((170, 210, 120), 33, 20, (0, 0, WIDTH, 10), over=((34, 96, 40),))
    ground(c, HORIZON + 4, [(44, 92, 44), (52, 104, 48), (48, 98, 46)])
    tufts(c, (30, 70, 36), 34, HORIZON + 4, 220)
    tufts(c, (84, 140, 70), 35, HORIZON + 4, 90)
    c.speckle((120, 84, 44), 36, 80, (0, HORIZON + 8, WIDTH, HEIGHT - HORIZON - 8))
    return c.pixels


def crystal(c, x, base, size):
    """A cluster of three teal crystals, lit on their left faces."""
    for dx, scale in ((-size * 0.7, 0.6), (size * 0.8, 0.7), (0, 1.0)):
        w, h = size * scale * 0.5, size * scale * 2.2
        left, tip = x + dx - w, x + dx
        c.polygon([(left, base), (left, base - h * 0.8), (tip, base - h), (tip + w, base - h * 0.8), (tip + w, base)],
                  CRYSTAL)
        c.polygon([(tip, base), (tip, base - h), (tip + w, base - h * 0.8), (tip + w, base)], (60, 150, 150))
        c.line(int(left) + 1, base - 1, int(left) + 1, int(base - h * 0.7), CRYSTAL_LIGHT)


def cave_background():
    """Inside the Lantern Cavern: a wall of dark rock with cracks between two columns of stone,
    teeth of stone hanging from the roof, a tunnel's black mouth, teal crystals by the floor."""
    c = Canvas(WIDTH, HEIGHT, ROCK + (255,))
    numbers = Numbers(41)
    # Blocks and cracks in the wall.
    for _ in range(46):
        x, y = numbers.below(WIDTH), numbers.below(HORIZON)
        w, h = 6 + numbers.below(14), 3 + numbers.below(5)
        c.rect(x, y, w, 1, ROCK_LIGHT)
        c.rect(x, y + h, w, 1, ROCK_DARK)
        c.rect(x + w, y + 1, 1, h, ROCK_DARK)
    c.speckle(ROCK_DARK, 42, 300, (0, 0, WIDTH, HORIZON))
    c.speckle(ROCK_LIGHT, 43, 120, (0, 0, WIDTH, HORIZON))
    # The tunnel further in, off to the side, so that the enemies in the middle stand against rock.
    c.ellipse(176, HORIZON + 2, 20, 16, ROCK_DARK)
    c.ellipse(176, HORIZON + 4, 17, 15, (20, 16, 24))
    # The floor, its pebbles and puddles.
    ground(c, HORIZON, [FLOOR, (58, 52, 64), FLOOR, (48, 42, 54)])
    floor = (0, HORIZON + 2, WIDTH, HEIGHT - HORIZON - 2)
    c.speckle((72, 64, 80), 44, 240, floor)
    c.speckle(ROCK_DARK, 45, 200, floor)
    for _ in range(40):
        x, y = numbers.below(WIDTH), HORIZON + 4 + numbers.below(HEIGHT - HORIZON - 4)
        w = 2 + (y - HORIZON) // 20
        c.rect(x, y, w, 1, ROCK_LIGHT)
        c.rect(x, y + 1, w, 1, ROCK_DARK)
    for x, y, w in ((70, HORIZON + 14, 14), (166, HORIZON + 30, 22), (40, HORIZON + 70, 30)):
        c.ellipse(x, y, w / 2, w / 7 + 1, (34, 56, 70))
        c.rect(x - w // 4, y, w // 3, 1, (90, 160, 170))
    # Columns of stone at either side, the roof's teeth between them.
    for left, right in ((0, 26), (WIDTH - 22, WIDTH)):
        c.polygon([(left, 0), (right, 0), (right - 3, HORIZON // 2), (right + 2, HORIZON + 10), (left, HORIZON + 12)],
                  ROCK_LIGHT)
        c.polygon([(right - 8, 0), (right, 0), (right - 3, HORIZON // 2), (right + 2, HORIZON + 10),
                   (right - 6, HORIZON + 11)], ROCK, over=(ROCK_LIGHT,))
        c.speckle(ROCK_DARK, 47 + left, 60, (left, 0, right - left, HORIZON + 12), over=(ROCK_LIGHT, ROCK))
    for x in range(22, WIDTH - 22, 11):
        length = 6 + numbers.below(14)
        left = x + numbers.below(5)
        c.polygon([(left, 0), (left + 8, 0), (left + 4, length)], ROCK_DARK)
        c.line(left + 2, 0, left + 3, length * 2 // 3, ROCK)
    for x, size in ((44, 7), (200, 6)):
        c.polygon([(x - size, HORIZON + 7), (x, HORIZON + 7 - size * 2), (x + size, HORIZON + 7)], ROCK)
        c.polygon([(x, HORIZON + 7), (x, HORIZON + 7 - size * 2), (x + size, HORIZON + 7)], ROCK_DARK)
    for x, base, size in ((28, HORIZON + 10, 5), (86, HORIZON + 3, 3), (162, HORIZON + 4, 3), (214, HORIZON + 10, 6),
                          (8, HORIZON + 56, 8), (232, HORIZON + 60, 8)):
        crystal(c, x, base, size)
    c.speckle(CRYSTAL_LIGHT, 46, 14, (0, 0, WIDTH, HORIZON), over=(ROCK,))
    return c.pixels


def house(c, x, width, base, height):
    c.rect(x, base - height, width, height, WALL)
    for y in range(base - height + 3, base, 4):
        c.rect(x, y, width, 1, WALL_DARK)
    eaves = base - height
    c.polygon([(x - 3, eaves), (x + width / 2, eaves - width / 2), (x + width + 3, eaves)], ROOF)
    for y in range(int(base - height - width / 2) + 3, base - height, 3):
        c.rect(x - 3, y, width + 6, 1, ROOF_DARK, over=(ROOF,))
    c.rect(x + width // 2 - 2, base - 8, 5, 8, (110, 70, 40))
    c.dot(x + width // 2 + 1, base - 4, (230, 200, 80))
    for wx in (x + 3, x + width - 8):
        c.rect(wx, base - height + 4, 5, 5, (120, 170, 220))
        c.rect(wx + 2, base - height + 4, 1, 5, (90, 60, 40))
        c.rect(wx, base - height + 6, 5, 1, (90, 60, 40))


def town_background():
    """Derwent's street: the sky over red roofs and timbered walls, a cobbled lane in front."""
    c = Canvas(WIDTH, HEIGHT)
    sky(c, SKY, HORIZON)
    cloud(c, 70, 6, 5)
    cloud(c, 190, 10, 6)
    for x in range(6, WIDTH, 20):
        tree(c, x, HORIZON - 8, 5, leaf=(40, 110, 50))
    ground(c, HORIZON, [COBBLE, (160, 150, 140)])
    for x, width, height in ((-6, 34, 18), (40, 28, 14), (80, 38, 20), (132, 30, 16), (174, 36, 19), (222, 30, 15)):
        house(c, x, width, HORIZON + 2, height)
    # Courses of cobbles, the stones longer and taller nearer the viewer.
    numbers = Numbers(51)
    for y in range(HORIZON + 4, HEIGHT, 7):
        shift = numbers.below(6)
        step = 6 + (y - HORIZON) // 12
        for x in range(-shift, WIDTH, step):
            c.rect(x, y, 1, 2 + (y - HORIZON) // 40, (140, 130, 124))
        c.rect(0, y + 2 + (y - HORIZON) // 40, WIDTH, 1, (140, 130, 124))
    c.speckle((190, 182, 172), 52, 160, (0, HORIZON + 3, WIDTH, HEIGHT - HORIZON - 3))
    c.speckle((110, 176, 84), 53, 60, (0, HORIZON + 3, WIDTH, HEIGHT - HORIZON - 3))
    return c.pixels


# Each place a battle happens and its picture: the maps' tile sets name them by "battleBackground";
# "Field" is the one taken where a map names none.
BACKGROUNDS = {
    "Field": field_background,
    "Grass": grass_background,
    "Forest": forest_background,
    "Cave": cave_background,
    "Town": town_background,
}


def backgrounds():
    return {"BattleBackground_%s.png" % name: draw() for name, draw in BACKGROUNDS.items()}
