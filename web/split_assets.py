#!/usr/bin/env python3
"""Splits the built assets into what the browser needs for its first screen and the rest.

Usage: split_assets.py ASSETS SITE FIRST STAMP

FIRST (a folder, emptied first) gets the files the menu needs, packed into tiltball.data by the
link, and later.txt, which lists every other file with its picture size or sound length, so
the game loads them before they arrive. The rest go, one after another, into one file in SITE
named after its content's hash (later.HASH.bin), and SITE/later.json says where each is in it:
the page fetches it once the menu is up and writes each file where the game looks for it as
soon as its bytes are in, so they go in the order the player is likely to want them (FIRST_NEEDED).
Only the game's own kinds of files are taken (pictures, sounds, materials), never the build's.
STAMP holds a hash of what went into FIRST and is rewritten only when that changes, so the
link packs the first screen's files again only then.
"""
import hashlib
import json
import os
import re
import shutil
import struct
import sys

KINDS = ('.png', '.jpg', '.ogg', '.wav', '.mat')
# What the menu does not show: the shop's art, the looks of the balls and boards other than the
# first ones (grey), the other background sets, the night sky, the power-ups, the weather's
# pictures, and the long sounds (the music, the rain and wind, the phenomena's), which a
# browser holds back until the first tap anyway: each starts when it has arrived, the menu's
# music and the rain of the autumn picture first of all.
LATER = [re.compile(p) for p in (
    r'^ui/shop/',
    r'^textures/(balls|platforms)/(?!grey\.)',
    r'^pictures/(space|paradise|ancient)_\d+\.',
    r'^pictures/night_background\.',
    r'^pictures/powerups/',
    r'^pictures/weather/',
    r'^sounds/(earthquake|hurricane|thunder|rain|wind|music_menu|music_play)\.ogg$',
)]
# The order of the rest: the menu's music, the rain and the wind; what a game shows in its first
# seconds (power-ups come 7 s into a game, weather 6 s, the night power-up shows the night sky),
# then its music and the weather's sounds; then the shop's looks and art; last the other
# background sets.
FIRST_NEEDED = [re.compile(p) for p in (
    r'^sounds/music_menu\.',
    r'^sounds/(rain|wind)\.',
    r'^pictures/(powerups/|night_background\.)',
    r'^pictures/weather/',
    r'^sounds/music_play\.',
    r'^sounds/',
    r'^textures/',
    r'^ui/shop/',
)]


def need_order(rel):
    """Sort key of a later file: its place in FIRST_NEEDED (unlisted ones last), then its name."""
    for i, p in enumerate(FIRST_NEEDED):
        if p.search(rel):
            return (i, rel)
    return (len(FIRST_NEEDED), rel)


def picture_size(data):
    if data[:8] == b'\x89PNG\r\n\x1a\n':
        return struct.unpack('>II', data[16:24])
    if data[:2] == b'\xff\xd8':
        i = 2
        while i + 9 < len(data):
            if data[i] != 0xFF:
                i += 1
                continue
            marker = data[i + 1]
            if marker in (0xC0, 0xC1, 0xC2):
                h, w = struct.unpack('>HH', data[i + 5:i + 9])
                return w, h
            if marker in (0xD8, 0x01) or 0xD0 <= marker <= 0xD7:
                i += 2
                continue
            i += 2 + struct.unpack('>H', data[i + 2:i + 4])[0]
    raise ValueError('not a PNG or JPEG picture')


def sound_format(data):
    """(frames, channels, rate) of an Ogg Vorbis file."""
    if data[:4] != b'OggS':
        raise ValueError('not an Ogg file')
    segments = data[26]
    packet = 27 + segments
    if data[packet:packet + 7] != b'\x01vorbis':
        raise ValueError('not Ogg Vorbis')
    channels = data[packet + 11]
    rate = struct.unpack('<I', data[packet + 12:packet + 16])[0]
    last = data.rfind(b'OggS')
    frames = struct.unpack('<q', data[last + 6:last + 14])[0]
    return frames, channels, rate


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    assets, site, first, stamp = sys.argv[1:]
    first_hash = hashlib.sha256()
    shutil.rmtree(first, ignore_errors=True)
    os.makedirs(first)
    later, index = [], []
    for top, dirs, files in os.walk(assets):
        dirs[:] = sorted(d for d in dirs if d != 'CMakeFiles')
        for name in sorted(files):
            path = os.path.join(top, name)
            rel = os.path.relpath(path, assets).replace(os.sep, '/')
            if not name.endswith(KINDS) or rel == 'later.txt':
                continue
            if any(p.search(rel) for p in LATER):
                later.append(rel)
                continue
            os.makedirs(os.path.dirname(os.path.join(first, rel)), exist_ok=True)
            shutil.copyfile(path, os.path.join(first, rel))
            with open(path, 'rb') as f:
                first_hash.update(rel.encode() + b'\0' + hashlib.sha256(f.read()).digest())
    blob, lines = bytearray(), []
    later.sort(key=need_order)
    for rel in later:
        with open(os.path.join(assets, rel), 'rb') as f:
            data = f.read()
        if rel.endswith(('.png', '.jpg')):
            lines.append('picture %s %d %d' % ((rel,) + tuple(picture_size(data))))
        elif rel.endswith('.ogg'):
            lines.append('sound %s %d %d %d' % ((rel,) + sound_format(data)))
        else:
            lines.append('file %s' % rel)
        index.append([rel, len(blob), len(data)])
        blob += data
    listing = ''.join(line + '\n' for line in lines)
    with open(os.path.join(first, 'later.txt'), 'w') as f:
        f.write(listing)
    first_hash.update(listing.encode())
    digest = first_hash.hexdigest()
    if not os.path.exists(stamp) or open(stamp).read() != digest:
        with open(stamp, 'w') as f:
            f.write(digest)
    name = 'later.%s.bin' % hashlib.sha256(blob).hexdigest()[:16]
    for old in os.listdir(site):
        if re.fullmatch(r'later\.[0-9a-f]{16}\.bin', old) and old != name:
            os.remove(os.path.join(site, old))
    target = os.path.join(site, name)
    if not os.path.exists(target):
        with open(target + '.tmp', 'wb') as f:
            f.write(blob)
        os.replace(target + '.tmp', target)
    manifest = json.dumps({'bundle': name, 'bytes': len(blob), 'files': index}, separators=(',', ':'))
    manifest_path = os.path.join(site, 'later.json')
    old = open(manifest_path).read() if os.path.exists(manifest_path) else None
    if old != manifest:
        with open(manifest_path, 'w') as f:
            f.write(manifest)


if __name__ == '__main__':
    main()
