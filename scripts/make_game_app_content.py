#!/usr/bin/env python3
"""Writes what the game application and its title screen show and play, into resources/:

  MainMenu.kinterface            the title screen (240 x 160): "cloudImageView" over the sky,
                                 the logo in both looks ("logoLeftImageView_8bit",
                                 "logoLeftImageView_16bit", "logoGlowLeftImageView_16bit"),
                                 "continueGameButton" and the black "blinder"; animator states
                                 "16bit", "8bit", "appearPush", "disappearPop"
  MainMenuSky.png, MainMenuClouds.png   the sky and the cloud layer (240 x 672: its rows repeat
                                 every 512, so the layer wraps without a seam)
  Logo_8bit.png, Logo_16bit.png, Logo_Glow.png, Logo_Rundel.png, Logo_RundelGlow.png
                                 the title "VAELMOOR" in flat colours, shaded, its glow, and the
                                 rare variant the menu shows once in 256 starts
  NewGameButton{Normal,Highlighted}.png, ContinueGameButton{Normal,Highlighted}.png
                                 the title screen's one button, 96 x 16
  SaveAnimation.png              the save indicator: eight 64 x 32 frames side by side
  ButtonHighlighted.png, ButtonSelected.png
                                 8 x 8 plates drawn for stretch insets of 2
  Opening.ogg, Battle.ogg, Village.ogg   the normal (8-bit) arrangements of the three pieces
  Bundle/bundleMain.kbundle      the 13 sound effects of the audio alias table,
                                 "KUTableCellSelectedBackgroundImage.png" (another 8 x 8 plate)
                                 and "KUAlertView.kinterface", the game's alert box: a framed
                                 200-point box in the dialogue font, centred in the picture
  Bundle/bundleGraphicsEnhanced.kbundle  "game/Bundle/Resources_EnhancedGraphics/" variants of the
                                 sky and the clouds, and "GraphicsSet.plist" ("16-bit")
  Bundle/bundleGraphicsNormal.kbundle    "GraphicsSet.plist" ("8-bit")
  Bundle/bundleMusicOrchestral.kbundle   "game/Bundle/Resources_Orchestral/" arrangements of the three
                                 pieces, and "MusicSet.plist" ("orchestral")
  Bundle/bundleMusicNormal.kbundle       "MusicSet.plist" ("normal")

Sounds are synthesised here; music is encoded with oggenc and a fixed stream serial, so every
run writes the same bytes. A bundle is a binary property list of path -> bytes, each path
relative to the resources' root (the folder the game searches that stands for it).
Run from anywhere: python3 scripts/make_game_app_content.py [output folder]
"""
import io
import math
import os
import plistlib
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from content_kit import (blank, colour, framed, image, output_folder, plist_bytes, png_bytes, view,  # noqa: E402
                         write_bytes)
from make_pixel_font import rows_of  # noqa: E402
from screen_layout import fit_design  # noqa: E402

WIDTH, HEIGHT = 240, 160
CLOUD_PERIOD = 512
SAMPLE_RATE = 22050
OGG_SERIAL = 35140

# The names the game's tables use; kept here in one place.
MUSIC = ['Opening', 'Battle', 'Village']
EFFECTS = ['sfx_enter_battle', 'sfx_win_battle', 'sfx_level_up', 'sfx_cast', 'sfx_stairs', 'sfx_blast1',
           'sfx_sword', 'sfx_attack1', 'sfx_attack2', 'sfx_miss', 'sfx_treasure', 'sfx_unlock', 'sfx_btn_click']
# Battle sounds the rules play by these exact names, with no alias: files without extension.
NAMED_EFFECTS = ['sfxRunAway', 'sfxPoisonDamage', 'sfxRegenerate', 'sfxPlayerDeath', 'sfxEnemyDeath']
ENHANCED = 'game/Bundle/Resources_EnhancedGraphics/'
ORCHESTRAL = 'game/Bundle/Resources_Orchestral/'


# --- Pictures ---------------------------------------------------------------------------------

def text_mask(text, scale):
    """The set of (x, y) pixels the pixel font covers for text, 6 columns a letter."""
    covered = set()
    for n, character in enumerate(text):
        for y, row in enumerate(rows_of(character)):
            for x, c in enumerate(row):
                if c == '#':
                    for dy in range(scale):
                        for dx in range(scale):
                            covered.add(((n * 6 + x) * scale + dx, y * scale + dy))
    return covered


def sky(enhanced):
    """Flat bands in the 8-bit look; a smooth dusk gradient in the 16-bit look."""
    top, bottom = (24, 32, 88), (120, 84, 140)
    pixels = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        if not enhanced:
            t = math.floor(t * 4) / 3 if t < 1 else 1.0
        colour = tuple(round(a + (b - a) * min(t, 1.0)) for a, b in zip(top, bottom)) + (255,)
        pixels.append([colour] * WIDTH)
    return pixels


def clouds(enhanced):
    """Puffs placed on a 512-row period; the rows below 512 repeat the first 160."""
    puffs = [(30, 40, 22), (150, 110, 30), (90, 230, 18), (200, 300, 26), (40, 380, 24), (170, 470, 20)]
    height = CLOUD_PERIOD + HEIGHT
    pixels = blank(WIDTH, height)
    for y in range(CLOUD_PERIOD):
        for x in range(WIDTH):
            best = 0.0
            for cx, cy, r in puffs:
                dy = min(abs(y - cy), CLOUD_PERIOD - abs(y - cy))
                d = math.hypot((x - cx) * 0.6, dy) / r
                best = max(best, 1.0 - d)
            if best <= 0:
                continue
            if enhanced:
                shade = round(200 + 55 * best)
                pixels[y][x] = (shade, shade, min(255, shade + 10), round(90 + 130 * best))
            else:
                pixels[y][x] = (255, 255, 255, 200) if best > 0.35 else (180, 180, 220, 200)
    for y in range(CLOUD_PERIOD, height):
        pixels[y] = list(pixels[y - CLOUD_PERIOD])
    return pixels


def logo(text, look):
    """The title at 3x: a dark drop shadow under flat or shaded letters, or a soft glow."""
    scale = 3
    mask = text_mask(text, scale)
    width, height = len(text) * 6 * scale + 4, 8 * scale + 4
    pixels = blank(width, height)
    for x, y in mask:
        px, py = x + 2, y + 2
        if look == 'glow':
            for dx in (-2, -1, 0, 1, 2):
                for dy in (-2, -1, 0, 1, 2):
                    pixels[py + dy][px + dx] = (255, 210, 90, 110)
        else:
            pixels[py + 1][px + 1] = (40, 16, 8, 255)
    if look == 'glow':
        return width, height, pixels
    for x, y in mask:
        t = y / (8 * scale)
        shaded = (255, round(236 - 120 * t), round(120 - 100 * t), 255)
        pixels[y + 2][x + 2] = shaded if look == '16bit' else (248, 184, 0, 255)
    return width, height, pixels


def button(text, highlighted):
    width, height = 96, 16
    edge = (249, 175, 20, 255) if highlighted else (110, 130, 200, 255)
    plate = (51, 71, 140, 255) if not highlighted else (72, 96, 180, 255)
    pixels = framed(width, height, edge, plate)
    mask = text_mask(text, 1)
    left = (width - len(text) * 6) // 2 + 1
    for x, y in mask:
        pixels[y + 4][x + left] = (255, 255, 255, 255)
    return width, height, pixels


def save_animation():
    """A disk whose bright segment walks round it once over the eight frames."""
    frames, fw, fh = 8, 64, 32
    pixels = blank(frames * fw, fh)
    for f in range(frames):
        for y in range(fh):
            for x in range(fw):
                dx, dy = x - 48 + 0.5, y - 16 + 0.5
                r = math.hypot(dx, dy)
                if 6 <= r <= 11:
                    segment = int(((math.atan2(dy, dx) + math.pi) / (2 * math.pi)) * frames) % frames
                    bright = segment == f
                    pixels[y][f * fw + x] = (255, 220, 80, 255) if bright else (90, 90, 120, 220)
        for x, y in text_mask('SAVE', 1):
            pixels[y + 12][f * fw + x + 6] = (255, 255, 255, 255)
    return frames * fw, fh, pixels


def plate(edge, fill):
    return 8, 8, framed(8, 8, edge, fill)


# --- The interface file ---------------------------------------------------------------------

ALERT_WIDTH = 200
ALERT_FONT = {'font': 'pixChicago', 'fontSize': 8.0}


def alert_interface():
    """The alerts in the game's look: the dialogue font, and a box narrower than the picture so
    that its frame shows whole on every side (the engine's own look fills the window)."""
    inset = {'top': 8.0, 'left': 8.0, 'right': 8.0, 'bottom': 8.0}
    text = dict(ALERT_FONT, textColor=colour((1, 1, 1, 1)), textAlignment=0x11,
                shadowColor=colour((0, 0, 0, 0.5)), shadowOffset={'width': 0.0, 'height': 1.0})
    # Anchored at its middle: the alert places the box by its centre.
    content = view('contentView', (0, 0, ALERT_WIDTH, 96), anchor={'x': 0.5, 'y': 0.5}, subviews=[
        image('backgroundImageView', (0, 0, ALERT_WIDTH, 96), 'KUAlertViewBackground.png', resizeMode=0,
              resizeRegion=inset),
        view('titleLabel', (8, 8, ALERT_WIDTH - 16, 10), cls='KULabel', **text),
        view('messageLabel', (8, 26, ALERT_WIDTH - 16, 10), cls='KULabel', **text),
        view('buttonMatrixView', (8, 44, ALERT_WIDTH - 16, 44), cls='KUMatrixView'),
    ])
    return {'view': view('alertView', (0, 0, 240, 160), subviews=[content], background=(0, 0, 0, 0.5))}


def look_state(sixteen):
    shown, hidden = (1.0, 0.0) if sixteen else (0.0, 1.0)
    return {'duration': 0.0, 'entries': {
        'logoLeftImageView_8bit': {'alpha': hidden},
        'logoLeftImageView_16bit': {'alpha': shown},
        'logoGlowLeftImageView_16bit': {'alpha': shown},
    }}


def main_menu(logo_size):
    lw, lh = logo_size
    lx, ly = (WIDTH - lw) // 2, 28
    return {
        'view': view('mainMenuView', (0, 0, WIDTH, HEIGHT), subviews=[
            image('skyImageView', (0, 0, WIDTH, HEIGHT), 'MainMenuSky.png'),
            image('cloudImageView', (0, -CLOUD_PERIOD, WIDTH, CLOUD_PERIOD + HEIGHT), 'MainMenuClouds.png'),
            image('logoGlowLeftImageView_16bit', (lx, ly, lw, lh), 'Logo_Glow.png'),
            image('logoLeftImageView_16bit', (lx, ly, lw, lh), 'Logo_16bit.png'),
            image('logoLeftImageView_8bit', (lx, ly, lw, lh), 'Logo_8bit.png', alpha=0.0),
            view('continueGameButton', ((WIDTH - 96) // 2, 112, 96, 16), cls='KUButton',
                 stateForegroundImages={'Normal': 'NewGameButtonNormal.png',
                                        'Highlighted': 'NewGameButtonHighlighted.png'}),
            view('blinder', (0, 0, WIDTH, HEIGHT), background=(0, 0, 0, 1), alpha=0.0,
                 userInputEnabled=False),
        ], background=(0, 0, 0, 1)),
        'animator': {'states': {
            '16bit': look_state(True),
            '8bit': look_state(False),
            'appearPush': {'duration': 0.25, 'entries': {'mainMenuView': {'alpha': 1.0}}},
            'disappearPop': {'duration': 0.0, 'entries': {'mainMenuView': {'alpha': 0.0}}},
        }},
    }


# --- Sound ------------------------------------------------------------------------------------

def square(phase):
    return 1.0 if (phase % 1.0) < 0.5 else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def noise(n):
    """A fixed pseudo-random sequence in [-1, 1] (a 16-bit linear-feedback register)."""
    state, out = 0xACE1, []
    for _ in range(n):
        bit = (state ^ (state >> 2) ^ (state >> 3) ^ (state >> 5)) & 1
        state = (state >> 1) | (bit << 15)
        out.append((state / 32767.5) - 1.0)
    return out


def sweep(start, end, seconds, wave_fn=square, volume=0.5):
    n = int(seconds * SAMPLE_RATE)
    phase, samples = 0.0, []
    for i in range(n):
        t = i / n
        phase += (start + (end - start) * t) / SAMPLE_RATE
        samples.append(wave_fn(phase) * volume * (1.0 - t))
    return samples


def notes(pitches, seconds, wave_fn=square, volume=0.4):
    samples = []
    for p in pitches:
        samples += sweep(p, p, seconds, wave_fn, volume)
    return samples


def burst(seconds, volume=0.6):
    n = int(seconds * SAMPLE_RATE)
    return [s * volume * (1.0 - i / n) for i, s in enumerate(noise(n))]


EFFECT_MAKERS = {
    'sfx_enter_battle': lambda: sweep(200, 1200, 0.35),
    'sfx_win_battle': lambda: notes([523, 659, 784, 1046], 0.09),
    'sfx_level_up': lambda: notes([392, 523, 659, 784, 1046], 0.06, triangle),
    'sfx_cast': lambda: sweep(900, 300, 0.3, triangle),
    'sfx_stairs': lambda: notes([330, 294, 262, 220], 0.06),
    'sfx_blast1': lambda: burst(0.4),
    'sfx_sword': lambda: [a + b for a, b in zip(burst(0.12, 0.4), sweep(1400, 600, 0.12, volume=0.2))],
    'sfx_attack1': lambda: burst(0.1, 0.7),
    'sfx_attack2': lambda: [a * 0.7 + b for a, b in zip(burst(0.14, 0.5), sweep(200, 80, 0.14, volume=0.4))],
    'sfx_miss': lambda: sweep(600, 200, 0.15, triangle, 0.4),
    'sfx_treasure': lambda: notes([784, 988, 1175, 1568], 0.07, triangle),
    'sfx_unlock': lambda: notes([1200, 1600], 0.05),
    'sfx_btn_click': lambda: sweep(1800, 1500, 0.03, volume=0.35),
    'sfxRunAway': lambda: notes([660, 550, 440, 330], 0.04, triangle),
    'sfxPoisonDamage': lambda: sweep(300, 120, 0.2, triangle, 0.5),
    'sfxRegenerate': lambda: notes([523, 659, 784], 0.05, triangle),
    'sfxPlayerDeath': lambda: sweep(400, 60, 0.6, triangle, 0.5),
    'sfxEnemyDeath': lambda: [a * 0.6 + b for a, b in zip(burst(0.25, 0.5), sweep(500, 100, 0.25, volume=0.3))],
}


def wav_bytes(samples):
    out = io.BytesIO()
    with wave.open(out, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SAMPLE_RATE)
        w.writeframes(b''.join(struct.pack('<h', max(-32767, min(32767, round(s * 32767)))) for s in samples))
    return out.getvalue()


# Each piece: a bass line and a melody of MIDI note numbers, one note a beat.
PIECES = {
    'Opening': ([45, 45, 41, 41, 43, 43, 40, 40], [69, 72, 76, 74, 72, 71, 72, 76], 0.4),
    'Battle': ([40, 40, 40, 43, 40, 40, 38, 38], [64, 67, 71, 70, 64, 67, 74, 72], 0.22),
    'Village': ([48, 53, 55, 48, 53, 55, 53, 48], [72, 74, 76, 79, 77, 76, 74, 72], 0.35),
}


def frequency(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def piece(name, orchestral):
    bass, melody, beat = PIECES[name]
    samples = []
    for b, m in zip(bass, melody):
        n = int(beat * SAMPLE_RATE)
        fb, fm = frequency(b), frequency(m)
        for i in range(n):
            t = i / SAMPLE_RATE
            envelope = min(1.0, i / 400) * (1.0 - 0.5 * i / n)
            if orchestral:
                # Strings: a soft sine pad with a slow vibrato under a flute-like melody.
                vibrato = 1 + 0.004 * math.sin(2 * math.pi * 5 * t)
                value = 0.25 * math.sin(2 * math.pi * fb * t) + 0.12 * math.sin(4 * math.pi * fb * t)
                value += 0.3 * math.sin(2 * math.pi * fm * vibrato * t) * envelope
            else:
                value = 0.2 * triangle(fb * t) + 0.2 * square(fm * t) * envelope
            samples.append(value)
    return samples


def ogg_bytes(samples):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, 'piece.wav')
        target = os.path.join(folder, 'piece.ogg')
        write_bytes(source, wav_bytes(samples))
        subprocess.run(['oggenc', '-Q', '-q', '2', '-s', str(OGG_SERIAL), '-o', target, source], check=True)
        with open(target, 'rb') as f:
            return f.read()


def bundle(files):
    return plistlib.dumps(files, fmt=plistlib.FMT_BINARY, sort_keys=True)


def set_marker(key, name):
    return plist_bytes({key: name})


def main():
    out = output_folder()

    def put(name, data):
        write_bytes(os.path.join(out, name), data)

    def put_png(name, made):
        put(name, png_bytes(made[2]))

    put_png('MainMenuSky.png', (WIDTH, HEIGHT, sky(False)))
    put_png('MainMenuClouds.png', (WIDTH, CLOUD_PERIOD + HEIGHT, clouds(False)))
    logo_8bit = logo('VAELMOOR', '8bit')
    put_png('Logo_8bit.png', logo_8bit)
    put_png('Logo_16bit.png', logo('VAELMOOR', '16bit'))
    put_png('Logo_Glow.png', logo('VAELMOOR', 'glow'))
    put_png('Logo_Rundel.png', logo('RUNDEL', '16bit'))
    put_png('Logo_RundelGlow.png', logo('RUNDEL', 'glow'))
    for title, stem in (('NEW GAME', 'NewGameButton'), ('CONTINUE', 'ContinueGameButton')):
        put_png(stem + 'Normal.png', button(title, False))
        put_png(stem + 'Highlighted.png', button(title, True))
    put_png('SaveAnimation.png', save_animation())
    put_png('ButtonHighlighted.png', plate((249, 175, 20, 255), (72, 96, 180, 255)))
    put_png('ButtonSelected.png', plate((255, 255, 255, 255), (200, 60, 40, 255)))
    menu = main_menu(logo_8bit[:2])
    fit_design(menu['view'], across=('cloudImageView',))
    put('MainMenu.kinterface', plist_bytes(menu))

    for name in MUSIC:
        put(name + '.ogg', ogg_bytes(piece(name, False)))

    main_files = {name + '.wav': wav_bytes(EFFECT_MAKERS[name]()) for name in EFFECTS}
    main_files.update({name: wav_bytes(EFFECT_MAKERS[name]()) for name in NAMED_EFFECTS})
    # The game's selected-row image lives in the main bundle: the engine's own screens and
    # tests, which mount no bundle, keep their plain selection fill.
    selected_row = plate((249, 175, 20, 255), (40, 56, 120, 230))[2]
    main_files['KUTableCellSelectedBackgroundImage.png'] = png_bytes(selected_row)
    main_files['KUAlertView.kinterface'] = plist_bytes(alert_interface())
    enhanced = {
        ENHANCED + 'MainMenuSky.png': png_bytes(sky(True)),
        ENHANCED + 'MainMenuClouds.png': png_bytes(clouds(True)),
        'GraphicsSet.plist': set_marker('graphics', '16-bit'),
    }
    orchestral = {ORCHESTRAL + name + '.ogg': ogg_bytes(piece(name, True)) for name in MUSIC}
    orchestral['MusicSet.plist'] = set_marker('music', 'orchestral')
    bundles = {
        'bundleMain.kbundle': main_files,
        'bundleGraphicsEnhanced.kbundle': enhanced,
        'bundleGraphicsNormal.kbundle': {'GraphicsSet.plist': set_marker('graphics', '8-bit')},
        'bundleMusicOrchestral.kbundle': orchestral,
        'bundleMusicNormal.kbundle': {'MusicSet.plist': set_marker('music', 'normal')},
    }
    for name, files in bundles.items():
        put(os.path.join('Bundle', name), bundle(files))


if __name__ == '__main__':
    main()
