#!/usr/bin/env python3
"""Shows and replaces the cells of one layer of a ".ktilemap" map, as rows of tile numbers.

A map keeps each layer's cells as the engine writes them, one or two bytes a cell in a <data>
block, which cannot be read by eye. This prints a layer as TMX's CSV form (one map row a line,
the numbers separated by commas, 0 for an empty cell, a tile's number counted from the set's
"firstGID") and writes such rows back, so a designer edits the rows in any text editor:

  python3 scripts/map_cells.py show resources/game/DerwentVillage.ktilemap Ground > ground.csv
  (edit ground.csv)
  python3 scripts/map_cells.py put resources/game/DerwentVillage.ktilemap Ground ground.csv

The map is written back as it was read (keys sorted, as every committed map), with only that
layer's cells changed. Rows of the wrong length or count, or numbers outside 0-65535, are
refused and the map is left as it was.
"""
import plistlib
import sys


def read_map(path):
    with open(path, 'rb') as f:
        return plistlib.load(f)


def layer_named(state, name):
    for layer in state['tileMap']['tileLayers']:
        if layer['name'] == name:
            return layer
    names = ', '.join(layer['name'] for layer in state['tileMap']['tileLayers'])
    raise SystemExit('no layer %s (the map has %s)' % (name, names))


def cells_of(layer):
    """The layer's tile numbers, row by row: one byte a cell, or two (little-endian) once any
    number passes 255, as the engine writes them."""
    data, width, height = layer['data'], layer['width'], layer['height']
    size = 2 if len(data) >= 2 * width * height else 1
    numbers = [int.from_bytes(data[i * size:(i + 1) * size], 'little') for i in range(width * height)]
    return [numbers[y * width:(y + 1) * width] for y in range(height)]


def data_of(rows):
    numbers = [n for row in rows for n in row]
    size = 1 if max(numbers, default=0) < 256 else 2
    return b''.join(n.to_bytes(size, 'little') for n in numbers)


def parse_rows(text, width, height):
    rows = [[int(cell) for cell in line.split(',') if cell.strip()] for line in text.splitlines() if line.strip()]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise SystemExit('expected %d rows of %d numbers' % (height, width))
    if any(not 0 <= n <= 65535 for row in rows for n in row):
        raise SystemExit('a tile number is outside 0-65535')
    return rows


def main(arguments):
    if len(arguments) < 3 or arguments[0] not in ('show', 'put'):
        raise SystemExit(__doc__)
    command, path, name = arguments[:3]
    state = read_map(path)
    layer = layer_named(state, name)
    if command == 'show':
        sys.stdout.write(''.join(','.join(str(n) for n in row) + '\n' for row in cells_of(layer)))
        return
    with (open(arguments[3]) if len(arguments) > 3 else sys.stdin) as source:
        rows = parse_rows(source.read(), layer['width'], layer['height'])
    layer['data'] = data_of(rows)
    with open(path, 'wb') as f:
        f.write(plistlib.dumps(state, fmt=plistlib.FMT_XML, sort_keys=True))


if __name__ == '__main__':
    main(sys.argv[1:])
