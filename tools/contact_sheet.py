#!/usr/bin/python3
"""Contact sheets of Tiltball as a player sees it, one for a 540x960 window and one for a phone
(390x844 CSS pixels at 3x, with its notch and home bar as safe-area insets).

    tools/contact_sheet.py TILTBALL OUT_DIR [--jobs N] [--only 540x960|phone]

Plays the built game headless with input scripts and the built-in player, and writes
OUT_DIR/contact-<screen>.png with every screenshot it took kept beside it in
OUT_DIR/<screen>/: the menu, play at levels 0, 6, 12, 18, 24 and 30, every kind of weather and
every power-up at work, the shop's two pages with a look selected, the settings, the leaderboard
with rows, pause, the continue panel before and after a continue, and the game-over screen.
Weather and power-ups come at random: the built-in player plays games at level 30 (where every
kind of weather can come) with one seed after another until each has been seen, up to a limit.
Exits 1, naming them, when some moment could not be captured; the sheet then shows the gap.
"""
import argparse
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from PIL import Image, ImageDraw, ImageFont

SCREENS = {
    # name: (size, safe-area insets L,T,R,B in pixels)
    '540x960': ('540x960', None),
    'phone': ('1170x2532', '0,141,0,102'),
}
LEVELS = [0, 6, 12, 18, 24, 30]
WEATHER = [('Rain', 'rain'), ('Snow', 'snow'), ('Fog', 'fog'), ('EarthQuake', 'earthquake'),
           ('Lightning', 'lightning'), ('Hurricane', 'hurricane')]
POWER_UPS = [('Plus500Helper', '+500'), ('DoubleScorerHelper', 'score x2'), ('HalfScorerHelper', 'score x0.5'),
             ('HeavyBall', 'heavy ball'), ('SmallerBallMaker', 'smaller ball'), ('PlatformWidener', 'wider board'),
             ('PlatformNarrower', 'narrower board'), ('NoWind', 'no wind'), ('NightTimeHelper', 'night')]
DEMO_SEEDS = range(1, 25)  # tried in this order until every kind has been seen
DEMO_FRAMES = 14400        # four minutes of play a seed
# The players of one family's device, each of whom plays a minute before the screens are taken,
# so the leaderboard has rows; the last one is the player looking at them.
PLAYERS = ['Ana', 'Ben', 'Chloe', 'Dev', 'Sam']

# Menu, settings, leaderboard, shop and pause, one after another in one run.
SCREENS_SCRIPT = """\
40 screenshot {out}/menu.png
41 button SettingsButton
90 screenshot {out}/settings.png
91 button SettingsButton
120 button LeaderboardButton
180 screenshot {out}/leaderboard.png
181 button LeaderboardBackButton
240 button ShopButton
300 button BallButton4
330 screenshot {out}/shop-balls.png
332 button RightButton
350 button PlatformButton4
370 screenshot {out}/shop-platforms.png
372 button BackButton
480 button TapToPlayButton
600 button PauseButton
640 screenshot {out}/pause.png
641 quit
"""

# A game steered off the board with the keys: the continue panel, a continue, a second fall
# (the panel now offers only FINISH), then the game-over screen.
FALLS_SCRIPT = "5 button TapToPlayButton\n" + "".join(f"{f} key LEFT\n" for f in range(10, 34, 2)) + """\
390 screenshot {out}/continue.png
401 button ContinueButton
""" + "".join(f"{f} key LEFT\n" for f in range(410, 434, 2)) + """\
790 screenshot {out}/continue-after-continue.png
801 button FinishButton
900 screenshot {out}/gameover.png
901 quit
"""

PLAY_SCRIPT = """\
10 button TapToPlayButton
200 screenshot {out}
201 quit
"""


def run(game, screen, data, args, log, player=None):
    size, insets = SCREENS[screen]
    cmd = [game, '--headless', '--size', size, '--data-dir', data] + args
    if insets:
        cmd += ['--safe-area', insets]
    env = dict(os.environ, ALSOFT_DRIVERS='null', MESA_GLES_VERSION_OVERRIDE='3.0', SDL_AUDIODRIVER='dummy')
    if player:
        env['USER'] = player  # the local leaderboards' name for the device's player
    with open(log, 'w') as out, open(log + '.log', 'w') as err:
        return subprocess.run(cmd, stdout=out, stderr=err, env=env, timeout=600).returncode


def script(path, text):
    """Writes an input script; every screenshot in it is followed by a dump of the labels on
    screen (and a state, which ends the dump's block), so the picture can be checked."""
    lines = []
    for line in text.splitlines():
        lines.append(line)
        words = line.split()
        if len(words) == 3 and words[1] == 'screenshot':
            lines += [f'{words[0]} dump', f'{words[0]} state']
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return path


def dumps(output):
    """The "[dump] NAME=TEXT" blocks a run printed, in order, each as a dict."""
    blocks, inside = [], False
    with open(output) as f:
        for line in f:
            line = line.rstrip('\n')
            is_dump = line.startswith('[dump] ') and '=' in line
            if is_dump and not inside:
                blocks.append({})
            if is_dump:
                name, text = line[7:].split('=', 1)
                blocks[-1][name] = text
            inside = is_dump
    return blocks


# What the screen must show for its picture to be the moment it is named after: labels that
# must be there (NAME or NAME=TEXT) and labels that must not ("!NAME").
EXPECT = {
    'menu': ['TapToPlayButtonText'],
    'settings': ['SettingsTitleText'],
    'leaderboard': ['LeaderboardTitleText'],
    'shop-balls': ['BallPanelTitleText'],
    'shop-platforms': ['PlatformPanelTitleText'],
    'pause': ['PausedText'],
    'continue': ['ContinueTitleText', 'ContinueButtonText'],
    'continue-after-continue': ['ContinueTitleText', 'FinishButtonText', '!ContinueButtonText'],
    'gameover': ['GameOverScoreText'],
}


def unlike(labels, expected):
    """Why `labels` is not the screen expected (None when it is)."""
    for e in expected:
        if e.startswith('!'):
            if e[1:] in labels:
                return f'{e[1:]} is on screen'
        elif '=' in e:
            name, text = e.split('=', 1)
            if labels.get(name) != text:
                return f'{name} reads {labels.get(name)!r}, not {text!r}'
        elif e not in labels:
            return f'no {e} on screen'
    return None


def keep_if(shot, labels, expected, problems):
    """Leaves the picture only when the screen was the one expected."""
    why = 'the run ended before it' if labels is None else unlike(labels, expected)
    if why and os.path.exists(shot):
        os.remove(shot)
    if why:
        problems.append(f'{os.path.basename(shot)}: {why}')


def capture(game, screen, out, jobs):
    """Every moment's picture for one screen: {key: file}."""
    work = os.path.join(out, screen)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tmp = os.path.join(work, 'runs')
    os.makedirs(tmp)
    shots = {}
    problems = []

    def check(output, keys):
        blocks = dumps(output)
        for i, key in enumerate(keys):
            keep_if(os.path.join(work, f'{key}.png'), blocks[i] if i < len(blocks) else None,
                    EXPECT[key], problems)

    def demo(seed):
        d = os.path.join(tmp, f'demo-{seed}')
        os.makedirs(d)
        run(game, screen, os.path.join(d, 'data'),
            ['--demo', d, '--seed', str(seed), '--frames', str(DEMO_FRAMES), '--pref-int', 'TotalScore=30000'],
            os.path.join(d, 'log.txt'))
        return d

    def level(n):
        d = os.path.join(tmp, f'level-{n}')
        os.makedirs(d)
        shot = os.path.join(work, f'play-level-{n}.png')
        output = os.path.join(d, 'out.txt')
        run(game, screen, os.path.join(d, 'data'),
            ['--seed', '3', '--autopilot', '--frames', '240', '--pref-int', f'TotalScore={n * 1000}',
             '--input-script', script(os.path.join(d, 'script.txt'), PLAY_SCRIPT.format(out=shot))],
            output)
        blocks = dumps(output)
        keep_if(shot, blocks[0] if blocks else None, ['ScoreText', f'CurrentLevelText={n}'], problems)
        return n, shot

    def falls():
        d = os.path.join(tmp, 'falls')
        os.makedirs(d)
        run(game, screen, os.path.join(d, 'data'),
            ['--seed', '2', '--dt', '0.0166666675', '--frames', '960',
             '--input-script', script(os.path.join(d, 'script.txt'), FALLS_SCRIPT.format(out=work))],
            os.path.join(d, 'out.txt'))
        check(os.path.join(d, 'out.txt'), ['continue', 'continue-after-continue', 'gameover'])

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        levels = list(pool.map(level, LEVELS))
        pool.submit(falls).result()
        # The weather and power-ups, seed after seed, a few at a time, until each is seen.
        wanted = {f'weather-{k}' for k, _ in WEATHER} | {f'powerup-{k}' for k, _ in POWER_UPS}
        seeds = list(DEMO_SEEDS)
        while seeds and wanted:
            batch, seeds = seeds[:jobs], seeds[jobs:]
            for d in pool.map(demo, batch):
                for key in sorted(wanted):
                    f = os.path.join(d, f'demo-{key}.png')
                    if os.path.exists(f):
                        shots[key] = os.path.join(work, f'{key}.png')
                        shutil.copy(f, shots[key])
                        wanted.discard(key)
    for n, shot in levels:
        shots[f'level-{n}'] = shot

    # Menu, settings, leaderboard, shop and pause on a store a few players have played on, so
    # the menu shows a best score and the leaderboard has rows.
    d = os.path.join(tmp, 'screens')
    os.makedirs(d)
    data = os.path.join(d, 'data')
    for i, player in enumerate(PLAYERS):
        run(game, screen, data, ['--demo', d, '--seed', str(100 + i), '--frames', '3600', '--no-render'],
            os.path.join(d, f'games-{player}.txt'), player)
    run(game, screen, data,
        ['--seed', '1', '--frames', '660',
         '--input-script', script(os.path.join(d, 'script.txt'), SCREENS_SCRIPT.format(out=work))],
        os.path.join(d, 'out.txt'), PLAYERS[-1])
    check(os.path.join(d, 'out.txt'), ['menu', 'settings', 'leaderboard', 'shop-balls', 'shop-platforms', 'pause'])
    for key in EXPECT:
        shots[key] = os.path.join(work, f'{key}.png')
    for p in problems:
        print(f'contact_sheet: {screen}: {p}', file=sys.stderr)
    shutil.rmtree(tmp, ignore_errors=True)
    return {k: f for k, f in shots.items() if os.path.exists(f)}


def tiles():
    """The sheet's tiles in order: (key, caption)."""
    out = [('menu', 'menu')]
    out += [(f'level-{n}', f'play, level {n}') for n in LEVELS]
    out += [(f'weather-{k}', caption) for k, caption in WEATHER]
    out += [(f'powerup-{k}', caption) for k, caption in POWER_UPS]
    out += [('shop-balls', 'shop: balls'), ('shop-platforms', 'shop: platforms'), ('settings', 'settings'),
            ('leaderboard', 'leaderboard'), ('pause', 'pause'), ('continue', 'continue panel'),
            ('continue-after-continue', 'after a continue'), ('gameover', 'game over')]
    return out


def font(size):
    for path in ['/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf',
                 '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf']:
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def sheet(shots, title, path, cols=8, width=200):
    order = tiles()
    sample = next((Image.open(f) for f in shots.values()), None)
    aspect = sample.size[1] / sample.size[0] if sample else 960 / 540
    height = round(width * aspect)
    caption_h, pad, head = 26, 10, 46
    rows = (len(order) + cols - 1) // cols
    canvas = Image.new('RGB', (pad + cols * (width + pad), head + rows * (height + caption_h + pad) + pad),
                       (22, 24, 32))
    draw = ImageDraw.Draw(canvas)
    draw.text((pad, 12), title, fill=(240, 240, 245), font=font(22))
    small = font(15)
    for i, (key, caption) in enumerate(order):
        x = pad + (i % cols) * (width + pad)
        y = head + (i // cols) * (height + caption_h + pad)
        draw.text((x + 2, y + 4), caption, fill=(225, 228, 236), font=small)
        if key in shots:
            tile = Image.open(shots[key]).convert('RGB').resize((width, height), Image.LANCZOS)
            canvas.paste(tile, (x, y + caption_h))
        else:
            draw.rectangle([x, y + caption_h, x + width - 1, y + caption_h + height - 1], outline=(200, 70, 70), width=2)
            draw.text((x + 12, y + caption_h + height // 2 - 8), 'not captured', fill=(230, 110, 110), font=small)
    canvas.save(path, optimize=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('game', help='the tiltball executable')
    parser.add_argument('out', help='folder for the sheets and their pictures')
    parser.add_argument('--jobs', type=int, default=4, help='games played at once (default 4)')
    parser.add_argument('--only', choices=sorted(SCREENS), help='one screen only')
    args = parser.parse_args()
    if not os.access(args.game, os.X_OK):
        sys.exit(f'contact_sheet: {args.game} is not an executable game')
    os.makedirs(args.out, exist_ok=True)
    missing = []
    for screen in [args.only] if args.only else list(SCREENS):
        shots = capture(os.path.abspath(args.game), screen, os.path.abspath(args.out), max(1, args.jobs))
        size, insets = SCREENS[screen]
        title = f'Tiltball at {size}' + (f', safe-area insets {insets} (a notched phone at 3x)' if insets else '')
        path = os.path.join(args.out, f'contact-{screen}.png')
        sheet(shots, title, path)
        gaps = [caption for key, caption in tiles() if key not in shots]
        print(f'{path}: {len(tiles()) - len(gaps)} of {len(tiles())} moments' +
              (f'; not captured: {", ".join(gaps)}' if gaps else ''))
        missing += [f'{screen} {g}' for g in gaps]
    if missing:
        print('contact_sheet: some moments were not captured: ' + ', '.join(missing), file=sys.stderr)
        sys.exit(1)


if __name__ == '__main__':
    main()
