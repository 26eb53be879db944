#!/usr/bin/env python3
"""Writes the power-up SVGs: nine power-up pictures (256 x 256, a bold white icon on a glowing
disc), the night sky (540 x 960) and the three tray icons. Plain Python 3; run it from anywhere
and commit the SVGs it writes next to itself."""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "font-family=\"DejaVu Sans\" font-weight=\"bold\""


def write(name, text):
    path = os.path.join(HERE, name + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def disc(light, mid, dark, glow, icon):
    """A power-up: soft halo, a shaded disc with a white rim and a gloss, the icon on top."""
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
<defs>
  <radialGradient id="halo" cx="128" cy="128" r="128" gradientUnits="userSpaceOnUse">
    <stop offset="0.55" stop-color="{glow}" stop-opacity="0.95"/>
    <stop offset="0.75" stop-color="{glow}" stop-opacity="0.45"/>
    <stop offset="1" stop-color="{glow}" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="face" cx="104" cy="92" r="140" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="{light}"/>
    <stop offset="0.55" stop-color="{mid}"/>
    <stop offset="1" stop-color="{dark}"/>
  </radialGradient>
  <linearGradient id="gloss" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#fff" stop-opacity="0.55"/>
    <stop offset="1" stop-color="#fff" stop-opacity="0"/>
  </linearGradient>
  <filter id="drop" x="-20%" y="-20%" width="140%" height="140%">
    <feGaussianBlur in="SourceAlpha" stdDeviation="3"/>
    <feOffset dx="0" dy="4" result="b"/>
    <feComponentTransfer><feFuncA type="linear" slope="0.45"/></feComponentTransfer>
    <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
  </filter>
</defs>
<circle cx="128" cy="128" r="127" fill="url(#halo)"/>
<circle cx="128" cy="128" r="90" fill="{dark}"/>
<circle cx="128" cy="128" r="84" fill="url(#face)" stroke="#fff" stroke-width="7"/>
<ellipse cx="128" cy="84" rx="62" ry="34" fill="url(#gloss)"/>
<g filter="url(#drop)">
{icon}
</g>
</svg>
"""


def label(text, size, y, dx=0, spacing=0):
    return (f'<text x="{128 + dx}" y="{y}" {FONT} font-size="{size}" text-anchor="middle" '
            f'letter-spacing="{spacing}" fill="#fff" stroke="#000" stroke-opacity="0.25" stroke-width="3" '
            f'paint-order="stroke">{text}</text>')


def arrow_head(x, y, direction, size=22):
    """A solid triangle pointing left (-1) or right (+1) with its tip at (x, y)."""
    b = x - direction * size
    return f'<path d="M{x} {y} L{b} {y - size} L{b} {y + size} Z" fill="#fff"/>'


def pictures():
    write("plus500", disc("#fff3a6", "#ffc21a", "#c77800", "#ffd84a", label("+500", 56, 148, spacing=-2)))
    write("double_score", disc("#b9ffb0", "#2fd14a", "#0f7a26", "#6cff7a",
                               label("×2", 112, 166, dx=-2)))
    write("half_score", disc("#ffc0b8", "#ff4d3a", "#9c140c", "#ff6a5a",
                             label("×½", 88, 158, dx=-4)))
    weight = """<path d="M102 96 A26 26 0 1 1 154 96" fill="none" stroke="#fff" stroke-width="13" stroke-linecap="round"/>
<path d="M84 106 L172 106 Q178 106 180 112 L196 178 Q198 188 188 188 L68 188 Q58 188 60 178 L76 112 Q78 106 84 106 Z" fill="#fff"/>
<text x="128" y="168" """ + FONT + """ font-size="44" text-anchor="middle" fill="#3f4a66">50</text>"""
    write("heavy_ball", disc("#d6e6ff", "#5b86d6", "#243f82", "#7fb0ff", weight))
    shrink = """<circle cx="128" cy="128" r="58" fill="none" stroke="#fff" stroke-width="5" stroke-dasharray="12 9" opacity="0.8"/>
<circle cx="128" cy="128" r="24" fill="#fff"/>
<circle cx="120" cy="120" r="8" fill="#dfe7ff"/>"""
    for a in (45, 135, 225, 315):
        r = math.radians(a)
        ux, uy = math.cos(r), math.sin(r)
        tip = (128 + ux * 34, 128 + uy * 34)
        tail = (128 + ux * 74, 128 + uy * 74)
        px, py = -uy, ux
        base = (tip[0] + ux * 16, tip[1] + uy * 16)
        shrink += (f'\n<line x1="{tail[0]:.1f}" y1="{tail[1]:.1f}" x2="{base[0]:.1f}" y2="{base[1]:.1f}" '
                   f'stroke="#fff" stroke-width="9" stroke-linecap="round"/>'
                   f'\n<path d="M{tip[0]:.1f} {tip[1]:.1f} L{base[0] + px * 13:.1f} {base[1] + py * 13:.1f} '
                   f'L{base[0] - px * 13:.1f} {base[1] - py * 13:.1f} Z" fill="#fff"/>')
    write("small_ball", disc("#f0c8ff", "#b04fe0", "#5a1787", "#d38cff", shrink))
    def bar(x0, x1):
        return f'<rect x="{x0}" y="146" width="{x1 - x0}" height="24" rx="8" fill="#fff"/>'

    def shaft(x0, x1):
        return f'<line x1="{x0}" y1="108" x2="{x1}" y2="108" stroke="#fff" stroke-width="12" stroke-linecap="round"/>'

    widen = (bar(66, 190) + shaft(118, 84) + arrow_head(62, 108, -1) + shaft(138, 172) + arrow_head(194, 108, 1))
    write("widen_platform", disc("#c8ffd2", "#22c05a", "#0b6b2e", "#5cff8a", widen))
    narrow = (bar(100, 156) + shaft(60, 92) + arrow_head(118, 108, 1) + shaft(196, 164) + arrow_head(138, 108, -1))
    write("narrow_platform", disc("#ffd0c0", "#ff6a2a", "#a1300a", "#ff8a4a", narrow))
    calm = """<g fill="none" stroke="#fff" stroke-width="11" stroke-linecap="round">
<path d="M62 100 H150 A18 18 0 1 0 132 82"/>
<path d="M62 130 H180"/>
<path d="M62 160 H140 A18 18 0 1 1 122 178"/>
</g>
<circle cx="128" cy="128" r="70" fill="none" stroke="#ff3b3b" stroke-width="14"/>
<line x1="79" y1="177" x2="177" y2="79" stroke="#ff3b3b" stroke-width="14" stroke-linecap="round"/>"""
    write("no_wind", disc("#d2fbff", "#2bb8d8", "#0c5f80", "#6fe6ff", calm))
    moon = """<path d="M150 64 A66 66 0 1 0 192 168 A54 54 0 1 1 150 64 Z" fill="#fff6c8"/>
<path d="M176 86 l5 12 12 5 -12 5 -5 12 -5 -12 -12 -5 12 -5 Z" fill="#fff"/>
<path d="M196 128 l3 7 7 3 -7 3 -3 7 -3 -7 -7 -3 7 -3 Z" fill="#fff"/>"""
    write("night", disc("#a7b0ff", "#3b3fb0", "#141652", "#8a8cff", moon))


def night_sky():
    rnd = random.Random(20)
    stars = []
    for _ in range(170):
        x, y = rnd.uniform(0, 540), rnd.uniform(0, 700) ** 1.0
        r = rnd.choice([0.7, 0.9, 1.1, 1.4, 1.8]) if y < 560 else rnd.choice([0.6, 0.8])
        o = rnd.uniform(0.45, 1.0) * (1.0 - y / 1100)
        stars.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="#fff" opacity="{o:.2f}"/>')
    sparkles = []
    for x, y, s in ((88, 118, 9), (300, 70, 7), (470, 330, 8), (150, 300, 6), (400, 520, 6)):
        sparkles.append(f'<path d="M{x} {y - s} L{x + s * 0.25} {y - s * 0.25} L{x + s} {y} L{x + s * 0.25} '
                        f'{y + s * 0.25} L{x} {y + s} L{x - s * 0.25} {y + s * 0.25} L{x - s} {y} '
                        f'L{x - s * 0.25} {y - s * 0.25} Z" fill="#fff" opacity="0.9"/>')

    def ridge(base, amp, seed, colour):
        r = random.Random(seed)
        pts = []
        for i in range(0, 541, 30):
            pts.append(f"{i} {base - amp * (0.5 + 0.5 * math.sin(i / 90 + seed)) - r.uniform(0, amp * 0.35):.1f}")
        return f'<path d="M0 960 L{" L".join(pts)} L540 960 Z" fill="{colour}"/>'

    write("night_background", f"""<svg xmlns="http://www.w3.org/2000/svg" width="540" height="960" viewBox="0 0 540 960">
<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#02041a"/>
    <stop offset="0.45" stop-color="#0b1442"/>
    <stop offset="0.8" stop-color="#23275e"/>
    <stop offset="1" stop-color="#3a2f6a"/>
  </linearGradient>
  <radialGradient id="moonglow" cx="410" cy="170" r="150" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#fff4c2" stop-opacity="0.55"/>
    <stop offset="0.35" stop-color="#c8c8ff" stop-opacity="0.18"/>
    <stop offset="1" stop-color="#8080ff" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="moon" cx="395" cy="155" r="60" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#fffbe6"/>
    <stop offset="1" stop-color="#e9e0b8"/>
  </radialGradient>
  <linearGradient id="haze" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#6a5aa8" stop-opacity="0"/>
    <stop offset="1" stop-color="#6a5aa8" stop-opacity="0.35"/>
  </linearGradient>
  <filter id="soft" x="-10%" y="-50%" width="120%" height="200%"><feGaussianBlur stdDeviation="18"/></filter>
</defs>
<rect width="540" height="960" fill="url(#sky)"/>
<path d="M-40 260 C120 330 300 300 580 420 L580 520 C330 420 140 430 -40 360 Z" fill="#9aa6ff" opacity="0.07" filter="url(#soft)"/>
{"".join(stars)}
{"".join(sparkles)}
<circle cx="410" cy="170" r="150" fill="url(#moonglow)"/>
<circle cx="410" cy="170" r="52" fill="url(#moon)"/>
<circle cx="392" cy="152" r="10" fill="#d8cfa4" opacity="0.6"/>
<circle cx="428" cy="190" r="14" fill="#d8cfa4" opacity="0.5"/>
<circle cx="420" cy="146" r="6" fill="#d8cfa4" opacity="0.55"/>
<rect y="700" width="540" height="260" fill="url(#haze)"/>
{ridge(830, 70, 3, "#1a1840")}
{ridge(890, 50, 7, "#100f2c")}
{ridge(940, 30, 11, "#07061a")}
</svg>
""")


def tray_icons():
    def badge(colour, dark, body):
        return f"""<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
<circle cx="64" cy="64" r="60" fill="{dark}"/>
<circle cx="64" cy="62" r="56" fill="{colour}" stroke="#fff" stroke-width="5"/>
{body}
</svg>
"""
    out = ('<g fill="#fff"><rect x="42" y="56" width="44" height="12" rx="4"/>'
           '<path d="M14 62 L36 44 L36 80 Z"/><path d="M114 62 L92 44 L92 80 Z"/></g>')
    inward = ('<g fill="#fff"><rect x="14" y="56" width="26" height="12" rx="4"/><rect x="88" y="56" width="26" '
              'height="12" rx="4"/><path d="M62 62 L40 44 L40 80 Z"/><path d="M66 62 L88 44 L88 80 Z"/></g>')
    write("greenarrow", badge("#22c05a", "#0b6b2e", out))
    write("redarrow", badge("#f0402a", "#8f1a0c", inward))
    down = '<path d="M52 28 H76 V64 H94 L64 100 L34 64 H52 Z" fill="#fff"/>'
    write("MenuIcons/redarrow", badge("#f0402a", "#8f1a0c", down))


if __name__ == "__main__":
    pictures()
    night_sky()
    tray_icons()
