"""What the content generators (scripts/make_*.py) share: the folder they write into, the
writers of their files (property lists, PNG pictures, plain bytes), pictures as rows of RGBA
tuples, and the view entries interface files are built of.

Every writer gives the same bytes for the same value, so a generator run twice writes the same
files and the content check can compare them with resources/.

The resources are in two parts: engine/, what the engine's layers load whatever the game (its
shaders, its fallback and screen fonts, its controls' pictures, the input tables and glyphs,
the application frame's own screens), and game/, everything of the game. A generator writes
into the output folder by plain name; the writers put each file into its part (ENGINE_FILES
below names the engine's), so both parts of a fresh output folder compare with resources/.
"""
import fnmatch
import os
import plistlib
import struct
import sys
import zlib

RESOURCES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources'))
PARTS = ('engine', 'game')

# The engine's files, by name: the render layer's shaders, the font the graphics layer falls
# back to (with its licence) and the pixel font of the engine's screens, the user-interface
# layer's control pictures and key tables, the input glyphs and controller tables of the
# application layer, its save-manager, key-configuration and score-platform screens and the
# frame it draws round the screens. Everything else is the game's.
ENGINE_FILES = (
    'kvx_*.shader', 'Noto Sans.ttf', 'licenses/*', 'Pixel-8.*', 'Pixel_16.*',
    'KU*', 'Keyboard_*.png', 'Controller*.png', 'GameController.ini', 'KeyBindings.plist',
    'SaveManagerView.kinterface', 'SaveManagerCell.kinterface', 'KeyConfiguration*', 'FocusView.kinterface',
    'FocusIndicator.png', 'AppButtonNormal.png', 'AppButtonSelected.png', 'ScreenBorder.png', 'ScreenDivider.png',
    'ScorePlatform.kinterface', 'ScoreCell.kinterface', 'Achievements.kinterface', 'Achievement.kinterface',
    'AchievementPopup.kinterface', 'ScorePlatformButton.png', 'ScorePlatformButtonFocused.png',
    'ScorePlatformMoreScores.png',
)

# A colour as four components: 0-255 in a picture, 0.0-1.0 in an interface file (colour()).
CLEAR = (0, 0, 0, 0)
WHITE = (1.0, 1.0, 1.0, 1.0)


def output_folder():
    """The folder a generator writes into: its first argument, else the committed resources."""
    folder = sys.argv[1] if len(sys.argv) > 1 else RESOURCES
    os.makedirs(folder, exist_ok=True)
    return folder


def part_of(name):
    """'engine' or 'game': the part of the resources a file of that name (relative to the
    resources' root, e.g. "Bundle/bundleMain.kbundle") belongs to."""
    return 'engine' if any(fnmatch.fnmatchcase(name, pattern) for pattern in ENGINE_FILES) else 'game'


def placed(path):
    """path, or, for a file directly under the output folder by plain name, the same name in
    its part of that folder."""
    root = os.path.abspath(output_folder())
    relative = os.path.relpath(os.path.abspath(path), root)
    if relative.startswith('..') or relative.split(os.sep)[0] in PARTS:
        return path
    placed_path = os.path.join(root, part_of(relative.replace(os.sep, '/')), relative)
    os.makedirs(os.path.dirname(placed_path), exist_ok=True)
    return placed_path


def resource(name):
    """The committed file of that name, in whichever part holds it."""
    return os.path.join(RESOURCES, part_of(name), name)


def write_bytes(path, data):
    with open(placed(path), 'wb') as f:
        f.write(data)


def write_output(name, data):
    """data as the file name in the output folder."""
    write_bytes(os.path.join(output_folder(), name), data)


def write_lines(path, lines):
    """A text file of the lines, each ended by a newline."""
    write_bytes(path, ('\n'.join(lines) + '\n').encode('utf-8'))


def plist_bytes(value):
    """An XML property list with its keys sorted, so the bytes follow from the value alone."""
    return plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=True)


def _escaped(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def _plain_lines(value, indent):
    pad = '  ' * indent
    if isinstance(value, dict):
        lines = [pad + '<dict>']
        for key in sorted(value):
            lines.append(pad + '  <key>%s</key>' % _escaped(key))
            lines += _plain_lines(value[key], indent + 1)
        return lines + [pad + '</dict>']
    if isinstance(value, list):
        return [pad + '<array>'] + [line for v in value for line in _plain_lines(v, indent + 1)] + [pad + '</array>']
    if isinstance(value, int):
        return [pad + '<integer>%d</integer>' % value]
    return [pad + '<string>%s</string>' % _escaped(value)]


def write_plist(path, value, *, plain=False):
    """value as an XML property list, its keys sorted. plain is the input tables' own form: no
    document type, two-space indents, and only dictionaries, arrays, integers and strings."""
    if not plain:
        write_bytes(path, plist_bytes(value))
        return
    write_lines(path, ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">'] + _plain_lines(value, 0) +
                ['</plist>'])


def read_plist(path):
    with open(path, 'rb') as f:
        return plistlib.load(f)


# --- pictures: rows of (r, g, b, a) tuples, 0-255 ----------------------------------------------

def blank(width, height, fill=CLEAR):
    return [[fill] * width for _ in range(height)]


def picture(width, height, shade):
    """shade(x, y) gives each pixel."""
    return [[shade(x, y) for x in range(width)] for y in range(height)]


def framed(width, height, edge, fill):
    """fill inside a one-pixel edge."""
    return picture(width, height, lambda x, y: edge if x in (0, width - 1) or y in (0, height - 1) else fill)


def png_bytes(rows):
    """8-bit RGBA without filtering; the size is that of the rows."""
    raw = b''.join(b'\x00' + b''.join(struct.pack('4B', *p) for p in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    header = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def write_png(path, rows):
    write_bytes(path, png_bytes(rows))


def _chunks(data):
    """(kind, body) of each chunk after the signature."""
    pos = 8
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def _unfiltered(kind, line, previous, channels):
    """A scan line with its filter undone, given the line above it."""
    for i in range(len(line)):
        left = line[i - channels] if i >= channels else 0
        up = previous[i]
        corner = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    return line


def read_png(path):
    """An 8-bit RGBA or RGB PNG, not interlaced (as the generators write them), as rows."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('%s: not a PNG' % path)
    chunks = list(_chunks(data))
    width, height, depth, colour_type, _, _, interlace = struct.unpack(
        '>IIBBBBB', next(body for kind, body in chunks if kind == b'IHDR'))
    channels = {6: 4, 2: 3}.get(colour_type)
    if depth != 8 or not channels or interlace:
        raise ValueError('%s: only 8-bit RGB or RGBA PNGs are read' % path)
    raw = zlib.decompress(b''.join(body for kind, body in chunks if kind == b'IDAT'))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = _unfiltered(raw[start], bytearray(raw[start + 1:start + 1 + stride]), previous, channels)
        rows.append([tuple(line[x * channels:(x + 1) * channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
        previous = line
    return rows


# --- interface files ----------------------------------------------------------------------------

def colour(rgba):
    return dict(zip('rgba', (float(c) for c in rgba)))


def frame(x, y, width, height):
    return {'origin': {'x': float(x), 'y': float(y)}, 'size': {'width': float(width), 'height': float(height)}}


def view(object_id, rect, *, cls='KUView', subviews=None, background=CLEAR, **extra):
    """A view entry at rect (x, y, width, height). Every entry names its background colour:
    the interface reader makes a view white unless told otherwise."""
    entry = {'class': cls, 'objectID': object_id, 'backgroundColor': colour(background)}
    entry.update(frame(*rect))
    if subviews:
        entry['subviews'] = subviews
    entry.update(extra)
    return entry


def label(object_id, rect, text='', *, font, font_size=8.0, text_colour=WHITE, alignment=None, **extra):
    """A label; without an alignment the entry names none and the reader's default holds."""
    if alignment is not None:
        extra['textAlignment'] = alignment
    return view(object_id, rect, cls='KULabel', font=font, fontSize=font_size, text=text,
                textColor=colour(text_colour), **extra)


# The application's button plates: the focused (selected) button stands out.
APP_BUTTON_IMAGES = {'Normal': 'AppButtonNormal.png', 'Selected': 'AppButtonSelected.png',
                     'Highlighted': 'AppButtonSelected.png'}


def button(object_id, rect, title, *, font, font_size=8.0, title_colour=WHITE, images=APP_BUTTON_IMAGES,
           **extra):
    """A button titled in its Normal state; with title_colour None the entry names no title colour."""
    if title_colour is not None:
        extra['stateTitleColors'] = {'Normal': colour(title_colour)}
    return view(object_id, rect, cls='KUButton', font=font, fontSize=font_size, stateTitles={'Normal': title},
                stateBackgroundImages=dict(images), **extra)


def image(object_id, rect, name=None, **extra):
    """An image view; without a name it shows nothing until the game gives it a picture."""
    if name:
        extra['imageName'] = name
    return view(object_id, rect, cls='KUImageView', **extra)


def interface(root, animator=None):
    """An interface file's contents: its root view and the animator's states (none by default)."""
    return {'view': root, 'animator': animator or {}}


def table(object_id, rect, **extra):
    return view(object_id, rect, cls='KUTableView', **extra)
