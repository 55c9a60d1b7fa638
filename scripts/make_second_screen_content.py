#!/usr/bin/env python3
"""Writes the second screen's content into resources/:

  SecondaryView.kinterface   the second screen at the logical size 240 x 160, back to front:
                             "controlParentView" (the pad goes in here), "miniMapView" with
                             "miniMapImageView", "miniMapDotView" (the player) and
                             "miniMapCompassDotView" (north on the flying camera's compass),
                             "overlayContainerView" (the menus) and "blinder" (black, clear at
                             first); animator states "secondaryWindowAppear" (the pad shows) and
                             "secondaryWindowDisappear" (the pad fades: over the main window the
                             view is a clear layer); the mini map keeps to the middle of a
                             screen of another shape, as every screen's design does
  <Map>Thumbnail.png         one mini-map picture per map in resources/game/ (*.ktilemap), the name
                             each map gives under "mapThumbnail": the map's visible layers, one
                             colour per tile (the tile's average), fitted into the mini map's
                             64 x 48 and centred, clear around it, the way the game places the
                             player's dot over it

The thumbnails are read from the hand-edited maps and the tile-set sheets that
scripts/make_world_content.py draws: run that first, and run this again after editing a map. Deterministic: run twice, same bytes.
Run from anywhere: python3 scripts/make_second_screen_content.py [output folder]
"""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import RESOURCES, output_folder, read_plist, read_png, view, write_plist, write_png  # noqa: E402
from screen_layout import fit_design  # noqa: E402

SCREEN = (240, 160)
# Between the pad (left) and its two buttons (right), under the status bar.
MINI_MAP = (82, 48, 64, 48)
MINI_MAP_FRAME = (0.0, 0.0, 0.0, 0.6)
PLAYER_DOT = (1.0, 0.2, 0.15, 1.0)
COMPASS_DOT = (1.0, 1.0, 1.0, 1.0)
BLACK = (0.0, 0.0, 0.0, 1.0)
FLEXIBLE_SIZE = 18
PAD_FADE = 0.25


# --- the interface file --------------------------------------------------------------------

def dot(object_id, size, rgba):
    return view(object_id, (0, 0, size, size), background=rgba, anchor={"x": 0.5, "y": 0.5}, hidden=True)


def secondary_view():
    width, height = SCREEN
    full = (0, 0, width, height)
    _, _, map_w, map_h = MINI_MAP
    mini_map = view("miniMapView", MINI_MAP, background=MINI_MAP_FRAME, subviews=[
        view("miniMapImageView", (0, 0, map_w, map_h), cls="KUImageView", autoresizingMask=FLEXIBLE_SIZE),
        dot("miniMapDotView", 3, PLAYER_DOT),
        dot("miniMapCompassDotView", 2, COMPASS_DOT),
    ], hidden=True)
    root = view("secondaryView", full, subviews=[
        view("controlParentView", full, autoresizingMask=FLEXIBLE_SIZE, alpha=0.0),
        mini_map,
        view("overlayContainerView", full, autoresizingMask=FLEXIBLE_SIZE, hidden=True),
        view("blinder", full, background=BLACK, autoresizingMask=FLEXIBLE_SIZE, alpha=0.0,
             isUserInputEnabled=False),
    ], autoresizingMask=FLEXIBLE_SIZE)
    # The mini map keeps to the middle with the pad around it, on a screen of any shape.
    fit_design(root)
    pad = lambda alpha: {"duration": PAD_FADE, "entries": {"controlParentView": {"alpha": alpha}}}
    return {"view": root, "animator": {"states": {"secondaryWindowAppear": pad(1.0),
                                                  "secondaryWindowDisappear": pad(0.0)}}}


# --- reading the maps ----------------------------------------------------------------------

def tile_colours(tileset, folder):
    """gid -> the average (r, g, b, a) of that tile, colours weighted by their alpha."""
    image = tileset["image"]
    pixels = read_png(os.path.join(folder, image["source"]))
    tw, th = tileset["tileWidth"], tileset["tileHeight"]
    columns, rows = image["width"] // tw, image["height"] // th
    colours = {}
    for index in range(columns * rows):
        x0, y0 = (index % columns) * tw, (index // columns) * th
        sums, alpha = [0, 0, 0], 0
        for y in range(y0, y0 + th):
            for x in range(x0, x0 + tw):
                r, g, b, a = pixels[y][x]
                sums = [sums[0] + r * a, sums[1] + g * a, sums[2] + b * a]
                alpha += a
        area = tw * th
        colour_of = tuple(s // alpha for s in sums) if alpha else (0, 0, 0)
        colours[tileset["firstGID"] + index] = colour_of + (alpha // area,)
    return colours


def layer_cells(layer, width, height):
    data = layer["data"]
    if len(data) == width * height:
        return list(data)
    if len(data) == 2 * width * height:
        return list(struct.unpack("<%dH" % (width * height), data))
    raise ValueError("layer %s: %d bytes for %d x %d cells" % (layer["name"], len(data), width, height))


def over(top, bottom):
    """top drawn over bottom, both (r, g, b, a) in 0..255."""
    ta, ba = top[3], bottom[3]
    out_a = ta + ba * (255 - ta) // 255
    if out_a == 0:
        return (0, 0, 0, 0)
    mix = [(top[i] * ta * 255 + bottom[i] * ba * (255 - ta)) // (out_a * 255) for i in range(3)]
    return tuple(mix) + (out_a,)


def map_colours(tile_map, folder):
    """One colour per tile: the visible layers from the bottom up."""
    width, height = tile_map["mapWidth"], tile_map["mapHeight"]
    colours = {}
    for tileset in tile_map["tileSets"]:
        colours.update(tile_colours(tileset, folder))
    grid = [(0, 0, 0, 0)] * (width * height)
    for layer in tile_map["tileLayers"]:
        if not layer.get("isVisible", True):
            continue
        for i, gid in enumerate(layer_cells(layer, width, height)):
            if gid:
                grid[i] = over(colours.get(gid, (0, 0, 0, 0)), grid[i])
    return grid


def thumbnail(tile_map, folder):
    """The map fitted into the mini map, centred: the same scale and offset as the player's dot."""
    _, _, out_w, out_h = MINI_MAP
    width, height = tile_map["mapWidth"], tile_map["mapHeight"]
    pixel_w, pixel_h = width * tile_map["tileWidth"], height * tile_map["tileHeight"]
    scale = min(out_w / pixel_w, out_h / pixel_h)
    off_x, off_y = (out_w - pixel_w * scale) * 0.5, (out_h - pixel_h * scale) * 0.5
    grid = map_colours(tile_map, folder)
    rows = []
    for py in range(out_h):
        row = []
        for px in range(out_w):
            mx = (px + 0.5 - off_x) / scale
            my = (py + 0.5 - off_y) / scale
            if 0 <= mx < pixel_w and 0 <= my < pixel_h:
                row.append(grid[int(mx) // tile_map["tileWidth"] + int(my) // tile_map["tileHeight"] * width])
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def thumbnail_name(map_path):
    entry = read_plist(map_path).get("map", {})
    name = entry.get("mapThumbnail")
    if not name:
        raise ValueError("%s names no \"mapThumbnail\"" % map_path)
    return name


def main():
    out = output_folder()
    write_plist(os.path.join(out, "SecondaryView.kinterface"), secondary_view())
    game = os.path.join(RESOURCES, "game")
    for path in sorted(glob.glob(os.path.join(game, "*.ktilemap"))):
        tile_map = read_plist(path)["tileMap"]
        write_png(os.path.join(out, thumbnail_name(path)), thumbnail(tile_map, game))


if __name__ == "__main__":
    main()
