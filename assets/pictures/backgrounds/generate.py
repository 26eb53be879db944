#!/usr/bin/env python3
"""Writes the sixteen background pictures (540 x 960 SVG, portrait) of the four background
sets: earth (the seasons), space, paradise and ancient.

The board and the ball sit in the middle of the screen, a little below the centre, so every
picture keeps the band from about y = 330 to y = 660 calm (sky, soft distance) and puts its
detail at the top and along the bottom.

Run `python3 assets/pictures/generate.py` to rewrite the SVGs next to this script; the build
only rasterises them (plain Python 3, no packages)."""
import math
import os
import random

W, H = 540, 960
OUT = os.path.dirname(os.path.abspath(__file__))


class Svg:
    def __init__(self):
        self.defs = []
        self.body = []
        self.n = 0

    def uid(self, p):
        self.n += 1
        return f"{p}{self.n}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        i = self.uid("lg")
        s = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in _stops(stops))
        self.defs.append(f'<linearGradient id="{i}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">{s}</linearGradient>')
        return f"url(#{i})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5):
        i = self.uid("rg")
        s = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in _stops(stops))
        self.defs.append(f'<radialGradient id="{i}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient>')
        return f"url(#{i})"

    def blur(self, sd):
        i = self.uid("bl")
        self.defs.append(f'<filter id="{i}" x="-50%" y="-50%" width="200%" height="200%">'
                         f'<feGaussianBlur stdDeviation="{sd}"/></filter>')
        return f"url(#{i})"

    def add(self, s):
        self.body.append(s)

    def write(self, name):
        text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">\n'
                f'<defs>{"".join(self.defs)}</defs>\n' + "\n".join(self.body) + "\n</svg>\n")
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(text)


def _stops(stops):
    for s in stops:
        if len(s) == 2:
            yield s[0], s[1], 1
        else:
            yield s


def f(v):
    return f"{v:.1f}"


# ---------------------------------------------------------------- shapes

def sky(svg, stops):
    svg.add(f'<rect width="{W}" height="{H}" fill="{svg.linear(stops)}"/>')


def glow(svg, cx, cy, r, color, alpha=0.6):
    svg.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{svg.radial([(0, color, alpha), (1, color, 0)])}"/>')


def sun(svg, cx, cy, r, core, halo, halo_r=None):
    glow(svg, cx, cy, halo_r or r * 4, halo, 0.55)
    svg.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{svg.radial([(0, "#ffffff"), (0.6, core), (1, core)])}"/>')


def moon(svg, cx, cy, r, lit="#f4f1e1", shade="#c9c4b0"):
    glow(svg, cx, cy, r * 3.5, "#dfe8ff", 0.35)
    svg.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{svg.radial([(0, lit), (1, shade)], 0.4, 0.4, 0.7)}"/>')
    rnd = random.Random(cx * 7 + cy)
    for _ in range(6):
        a, d = rnd.uniform(0, 6.28), rnd.uniform(0, r * 0.65)
        svg.add(f'<circle cx="{f(cx + d * math.cos(a))}" cy="{f(cy + d * math.sin(a))}" r="{f(rnd.uniform(r * 0.07, r * 0.2))}"'
                f' fill="{shade}" opacity="0.45"/>')


def stars(svg, n, seed, y0=0, y1=H, color="#ffffff", big=0.08, dim=(0.3, 1.0)):
    rnd = random.Random(seed)
    out = []
    for _ in range(n):
        x, y = rnd.uniform(0, W), rnd.uniform(y0, y1)
        r = rnd.uniform(0.5, 1.4)
        a = rnd.uniform(*dim)
        out.append(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="{color}" opacity="{a:.2f}"/>')
        if rnd.random() < big:
            s = rnd.uniform(4, 9)
            out.append(f'<path d="M{f(x - s)} {f(y)}L{f(x + s)} {f(y)}M{f(x)} {f(y - s)}L{f(x)} {f(y + s)}" '
                       f'stroke="{color}" stroke-width="0.8" opacity="{a * 0.8:.2f}"/>')
    svg.add("<g>" + "".join(out) + "</g>")


def cloud(svg, cx, cy, s, color="#ffffff", alpha=0.9, blur=None, seed=0):
    rnd = random.Random(seed * 31 + int(cx) + int(cy) * 3)
    parts = []
    for i in range(7):
        t = (i - 3) / 3.0
        r = s * (0.55 - 0.25 * abs(t)) * rnd.uniform(0.85, 1.15)
        parts.append(f'<circle cx="{f(cx + t * s * 1.0)}" cy="{f(cy - r * 0.5 + abs(t) * s * 0.12)}" r="{f(r)}"/>')
    parts.append(f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(s * 1.25)}" ry="{f(s * 0.22)}"/>')
    flt = f' filter="{svg.blur(blur)}"' if blur else ""
    svg.add(f'<g fill="{color}" opacity="{alpha}"{flt}>{"".join(parts)}</g>')


def ridge(seed, y, amp, n=9, rough=0.0, x0=-20, x1=W + 20):
    """Points of a smooth wavy skyline at mean height y."""
    rnd = random.Random(seed)
    ph = [rnd.uniform(0, 6.28) for _ in range(3)]
    fr = [rnd.uniform(0.8, 1.6), rnd.uniform(2.0, 3.4), rnd.uniform(4.5, 7.0)]
    pts = []
    steps = 60
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        u = x / W * math.pi
        v = (math.sin(u * fr[0] + ph[0]) * 0.6 + math.sin(u * fr[1] + ph[1]) * 0.3 + math.sin(u * fr[2] + ph[2]) * 0.1)
        v += rough * rnd.uniform(-1, 1)
        pts.append((x, y - amp * v))
    return pts


def land(svg, pts, fill, bottom=H + 10, extra=""):
    d = f"M{f(pts[0][0])} {bottom}" + "".join(f"L{f(x)} {f(y)}" for x, y in pts) + f"L{f(pts[-1][0])} {bottom}Z"
    svg.add(f'<path d="{d}" fill="{fill}"{extra}/>')


def hills(svg, seed, y, amp, fill, rough=0.0, extra=""):
    pts = ridge(seed, y, amp, rough=rough)
    land(svg, pts, fill, extra=extra)
    return pts


def mountains(svg, seed, y, height, fill, snow=None, peaks=5, jag=0.25):
    rnd = random.Random(seed)
    xs = sorted(rnd.uniform(-40, W + 40) for _ in range(peaks))
    pts = [(-40, y)]
    caps = []
    for px in xs:
        h = height * rnd.uniform(0.6, 1.0)
        w = rnd.uniform(90, 170)
        left, right = (px - w, y - h * 0.15), (px + w, y - h * 0.1)
        mid1 = (px - w * 0.45, y - h * (0.55 + rnd.uniform(-jag, jag) * 0.3))
        mid2 = (px + w * 0.5, y - h * (0.5 + rnd.uniform(-jag, jag) * 0.3))
        pts += [left, mid1, (px, y - h), mid2, right]
        if snow:
            c = 0.28
            caps.append([(px, y - h), (px + (mid2[0] - px) * c * 1.6, y - h + (h * 0.5) * c * 1.6),
                         (px + w * 0.12, y - h * 0.8), (px - w * 0.05, y - h * 0.84),
                         (px + (mid1[0] - px) * c * 1.6, y - h + (h * 0.45) * c * 1.6)])
    pts.append((W + 40, y))
    pts.sort(key=lambda p: p[0])
    d = f"M-40 {H + 10}" + "".join(f"L{f(x)} {f(yy)}" for x, yy in pts) + f"L{W + 40} {H + 10}Z"
    svg.add(f'<path d="{d}" fill="{fill}" stroke="{fill}" stroke-linejoin="round" stroke-width="2"/>')
    for cap in caps:
        svg.add('<path d="' + "M" + "L".join(f"{f(x)} {f(yy)}" for x, yy in cap) + f'Z" fill="{snow}"/>')


def round_tree(svg, x, y, s, crown, trunk="#6b4a2f", seed=0, shade=None):
    rnd = random.Random(seed)
    svg.add(f'<path d="M{f(x - s * 0.08)} {f(y)}L{f(x - s * 0.05)} {f(y - s * 0.9)}L{f(x + s * 0.05)} {f(y - s * 0.9)}'
            f'L{f(x + s * 0.08)} {f(y)}Z" fill="{trunk}"/>')
    blobs = []
    for _ in range(7):
        blobs.append(f'<circle cx="{f(x + rnd.uniform(-0.38, 0.38) * s)}" cy="{f(y - s * rnd.uniform(0.85, 1.35))}"'
                     f' r="{f(s * rnd.uniform(0.28, 0.42))}"/>')
    svg.add(f'<g fill="{crown}">{"".join(blobs)}</g>')
    if shade:
        svg.add(f'<circle cx="{f(x - s * 0.15)}" cy="{f(y - s * 1.25)}" r="{f(s * 0.22)}" fill="{shade}" opacity="0.5"/>')


def pine(svg, x, y, s, fill, snow=None):
    tiers = 4
    svg.add(f'<rect x="{f(x - s * 0.06)}" y="{f(y - s * 0.25)}" width="{f(s * 0.12)}" height="{f(s * 0.25)}" fill="#4a3322"/>')
    for i in range(tiers):
        t = i / tiers
        w = s * (0.5 - 0.32 * t)
        top = y - s * (0.55 + 0.42 * t) - s * 0.35
        base = y - s * (0.2 + 0.42 * t)
        svg.add(f'<path d="M{f(x)} {f(top)}L{f(x + w)} {f(base)}L{f(x - w)} {f(base)}Z" fill="{fill}"/>')
        if snow:
            svg.add(f'<path d="M{f(x)} {f(top)}L{f(x + w * 0.55)} {f(top + (base - top) * 0.55)}Q{f(x)} {f(top + (base - top) * 0.7)} '
                    f'{f(x - w * 0.55)} {f(top + (base - top) * 0.55)}Z" fill="{snow}"/>')


def palm(svg, x, y, h, lean, trunk="#7a5533", leaf="#2e8b57", leaf2="#3fae6a"):
    tx, ty = x + lean, y - h
    svg.add(f'<path d="M{f(x - 9)} {f(y)}Q{f(x + lean * 0.2)} {f(y - h * 0.5)} {f(tx - 3)} {f(ty)}L{f(tx + 4)} {f(ty + 2)}'
            f'Q{f(x + lean * 0.3 + 8)} {f(y - h * 0.5)} {f(x + 9)} {f(y)}Z" fill="{trunk}"/>')
    for i in range(7):
        yy = y - h * i / 7
        xx = x + lean * (i / 7) ** 1.6
        svg.add(f'<path d="M{f(xx - 7)} {f(yy - 4)}L{f(xx + 7)} {f(yy - 6)}" stroke="#000" stroke-opacity="0.18" stroke-width="2"/>')
    for k, ang in enumerate([-170, -140, -110, -70, -40, -10, 20, 200]):
        a = math.radians(ang)
        L = h * 0.42
        ex, ey = tx + L * math.cos(a), ty + L * math.sin(a) + L * 0.35
        cx1, cy1 = tx + L * 0.5 * math.cos(a), ty + L * 0.5 * math.sin(a) - L * 0.25
        nx, ny = -math.sin(a) * 9, math.cos(a) * 9
        svg.add(f'<path d="M{f(tx)} {f(ty)}Q{f(cx1 + nx)} {f(cy1 + ny)} {f(ex)} {f(ey)}Q{f(cx1 - nx)} {f(cy1 - ny)} {f(tx)} {f(ty)}Z"'
                f' fill="{leaf if k % 2 else leaf2}"/>')
    svg.add(f'<circle cx="{f(tx)}" cy="{f(ty + 4)}" r="6" fill="#5b3a1f"/>')


def flowers(svg, seed, n, y0, y1, colors, rmin=2, rmax=4.5):
    rnd = random.Random(seed)
    out = []
    for _ in range(n):
        x, y = rnd.uniform(0, W), rnd.uniform(y0, y1)
        r = rmin + (rmax - rmin) * (y - y0) / max(1, y1 - y0)
        c = rnd.choice(colors)
        out.append(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="{c}"/><circle cx="{f(x)}" cy="{f(y)}" r="{f(r * 0.35)}" fill="#fff4a8"/>')
    svg.add("<g>" + "".join(out) + "</g>")


def grass(svg, seed, n, y0, y1, color, alpha=0.5):
    rnd = random.Random(seed)
    d = []
    for _ in range(n):
        x, y = rnd.uniform(0, W), rnd.uniform(y0, y1)
        h = 4 + 10 * (y - y0) / max(1, y1 - y0)
        d.append(f"M{f(x)} {f(y)}l{f(rnd.uniform(-2, 2))} {f(-h)}")
    svg.add(f'<path d="{"".join(d)}" stroke="{color}" stroke-width="1.4" stroke-linecap="round" opacity="{alpha}"/>')


def birds(svg, seed, n, x0, x1, y0, y1, color="#2b3a4a"):
    rnd = random.Random(seed)
    d = []
    for _ in range(n):
        x, y, s = rnd.uniform(x0, x1), rnd.uniform(y0, y1), rnd.uniform(5, 10)
        d.append(f"M{f(x - s)} {f(y - s * 0.3)}Q{f(x - s * 0.4)} {f(y - s * 0.6)} {f(x)} {f(y)}Q{f(x + s * 0.4)} {f(y - s * 0.6)} {f(x + s)} {f(y - s * 0.3)}")
    svg.add(f'<path d="{"".join(d)}" stroke="{color}" stroke-width="1.8" fill="none" stroke-linecap="round"/>')


def water(svg, y, stops, seed, shimmer="#ffffff", n=70, alpha=0.35, x_focus=None):
    svg.add(f'<rect x="0" y="{y}" width="{W}" height="{H - y}" fill="{svg.linear(stops)}"/>')
    rnd = random.Random(seed)
    d = []
    for _ in range(n):
        yy = rnd.uniform(y + 4, H)
        t = (yy - y) / (H - y)
        cx = rnd.gauss(x_focus, 40 + 120 * t) if x_focus is not None else rnd.uniform(0, W)
        w = 6 + 40 * t * rnd.uniform(0.5, 1.2)
        d.append(f"M{f(cx - w)} {f(yy)}L{f(cx + w)} {f(yy)}")
    svg.add(f'<path d="{"".join(d)}" stroke="{shimmer}" stroke-width="1.6" stroke-linecap="round" opacity="{alpha}"/>')


def rays(svg, cx, cy, color, n=14, length=900, alpha=0.08, seed=0):
    rnd = random.Random(seed)
    d = []
    for i in range(n):
        a = 2 * math.pi * i / n + rnd.uniform(-0.08, 0.08)
        w = rnd.uniform(0.04, 0.09)
        d.append(f"M{cx} {cy}L{f(cx + length * math.cos(a - w))} {f(cy + length * math.sin(a - w))}"
                 f"L{f(cx + length * math.cos(a + w))} {f(cy + length * math.sin(a + w))}Z")
    svg.add(f'<path d="{"".join(d)}" fill="{color}" opacity="{alpha}"/>')


# ---------------------------------------------------------------- earth: the seasons

def spring():
    s = Svg()
    sky(s, [(0, "#6fc3f5"), (0.55, "#bfe6fb"), (0.78, "#eef9f2")])
    sun(s, 110, 150, 44, "#fff3b0", "#fff7c8", 220)
    for i, (x, y, sc) in enumerate([(380, 120, 70), (150, 290, 55), (460, 300, 48), (300, 210, 40)]):
        cloud(s, x, y, sc, "#ffffff", 0.92, 1.2, seed=i)
    birds(s, 3, 5, 250, 420, 150, 250, "#40607a")
    hills(s, 11, 690, 26, "#a9d8b8", extra=' opacity="0.9"')
    hills(s, 12, 735, 30, s.linear([(0, "#8fd07c"), (1, "#6db85e")]))
    pts = hills(s, 13, 800, 34, s.linear([(0, "#7fd35a"), (1, "#4fa63a")]))
    round_tree(s, 470, 770, 70, "#5cb04a", seed=2, shade="#9be07a")
    hills(s, 14, 870, 28, s.linear([(0, "#6cc94a"), (1, "#3c8f2e")]))
    grass(s, 1, 260, 860, 960, "#2f7a25", 0.55)
    flowers(s, 5, 90, 830, 955, ["#ff8fb8", "#ffd84a", "#ffffff", "#c59bff"], 2, 5)
    # A blossoming cherry on the left.
    s.add('<path d="M40 960C52 880 70 840 58 790C90 800 96 770 120 760C100 790 84 812 82 850C78 900 86 930 92 960Z" fill="#6e4a3a"/>')
    s.add('<path d="M64 820C40 800 20 790 0 792M80 800C110 790 140 770 160 750" stroke="#6e4a3a" stroke-width="8" fill="none" stroke-linecap="round"/>')
    rnd = random.Random(9)
    for _ in range(40):
        x, y, r = rnd.uniform(-30, 190), rnd.uniform(660, 800), rnd.uniform(16, 30)
        c = rnd.choice(["#ffc1d9", "#ffb0cf", "#ffd6e6", "#f79ac0"])
        s.add(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="{c}" opacity="0.95"/>')
    for _ in range(18):
        x, y = rnd.uniform(60, 520), rnd.uniform(820, 950)
        s.add(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="3.5" ry="2" fill="#ffc1d9" transform="rotate({rnd.randint(0, 180)} {f(x)} {f(y)})"/>')
    s.write("spring_background")


def summer():
    s = Svg()
    sky(s, [(0, "#1479d4"), (0.5, "#56b4f0"), (0.75, "#bfe9ff")])
    rays(s, 420, 140, "#ffffff", 16, 700, 0.07, seed=4)
    sun(s, 420, 140, 58, "#ffe066", "#fff2a8", 300)
    cloud(s, 130, 170, 70, "#ffffff", 0.95, 1.0, seed=5)
    cloud(s, 330, 270, 46, "#ffffff", 0.85, 1.0, seed=6)
    mountains(s, 21, 690, 120, "#8fb6d8", peaks=4)
    s.add(f'<rect x="0" y="672" width="{W}" height="40" fill="#d8eef9" opacity="0.35" filter="{s.blur(8)}"/>')
    hills(s, 22, 720, 22, "#79c257")
    # Wheat field with furrows.
    pts = hills(s, 23, 790, 26, s.linear([(0, "#f2cf4a"), (1, "#d9a521")]))
    for i in range(12):
        y = 800 + i * 14
        s.add(f'<path d="M-10 {y}Q270 {y - 18} 550 {y + 4}" stroke="#c08a16" stroke-width="1.5" fill="none" opacity="0.5"/>')
    for x, y, sc, sd in [(60, 800, 80, 1), (120, 815, 60, 2), (500, 790, 74, 3)]:
        round_tree(s, x, y, sc, "#2f8f3a", seed=sd, shade="#63c25a")
    hills(s, 24, 885, 18, s.linear([(0, "#5fb83e"), (1, "#2f7d24")]))
    grass(s, 2, 200, 880, 960, "#1f5e18", 0.6)
    # Sunflowers along the front.
    rnd = random.Random(8)
    for x in [30, 88, 140, 410, 462, 515]:
        h = rnd.uniform(70, 110)
        y0 = 960
        s.add(f'<path d="M{x} {y0}Q{x + 6} {y0 - h / 2} {x} {y0 - h}" stroke="#3d7d22" stroke-width="5" fill="none"/>')
        s.add(f'<ellipse cx="{x + 12}" cy="{f(y0 - h * 0.5)}" rx="12" ry="5" fill="#4f9a2c" transform="rotate(-30 {x + 12} {f(y0 - h * 0.5)})"/>')
        cy = y0 - h
        for k in range(14):
            a = k * 2 * math.pi / 14
            s.add(f'<ellipse cx="{f(x + 15 * math.cos(a))}" cy="{f(cy + 15 * math.sin(a))}" rx="9" ry="4.5" fill="#ffc61a"'
                  f' transform="rotate({f(math.degrees(a))} {f(x + 15 * math.cos(a))} {f(cy + 15 * math.sin(a))})"/>')
        s.add(f'<circle cx="{x}" cy="{f(cy)}" r="10" fill="#6b3d12"/><circle cx="{x - 2}" cy="{f(cy - 2)}" r="5" fill="#8a5420"/>')
    birds(s, 7, 4, 80, 260, 240, 320, "#1d4a78")
    s.write("summer_background")


def autumn():
    s = Svg()
    sky(s, [(0, "#5d6b80"), (0.4, "#9a9aa8"), (0.72, "#e6b48a")])
    glow(s, 380, 560, 260, "#ffcf8f", 0.35)
    for i, (x, y, sc, c) in enumerate([(120, 110, 110, "#6f7889"), (420, 160, 120, "#7d8596"), (270, 60, 90, "#646d7e"),
                                        (60, 260, 70, "#8b91a0"), (470, 320, 60, "#9a9eab")]):
        cloud(s, x, y, sc, c, 0.85, 3, seed=i + 10)
    hills(s, 31, 700, 24, "#b98d78", extra=' opacity="0.85"')
    hills(s, 32, 745, 30, s.linear([(0, "#c8733a"), (1, "#a85a2a")]))
    for i, x in enumerate(range(10, 560, 38)):
        c = ["#d9541e", "#e8902a", "#b83c1c", "#f2b233"][i % 4]
        round_tree(s, x, 745 + (i % 3) * 4, 36, c, trunk="#5a3a28", seed=40 + i)
    hills(s, 33, 820, 30, s.linear([(0, "#9e6b2f"), (1, "#7a4f22")]))
    round_tree(s, 80, 850, 110, "#e0631f", trunk="#4b2f1e", seed=3, shade="#f5a63b")
    round_tree(s, 470, 870, 96, "#f0a22e", trunk="#4b2f1e", seed=4, shade="#ffd166")
    hills(s, 34, 900, 18, s.linear([(0, "#7a5226"), (1, "#553617")]))
    rnd = random.Random(12)
    for _ in range(60):
        x, y = rnd.uniform(0, W), rnd.uniform(860, 960)
        c = rnd.choice(["#e8902a", "#d9541e", "#f2c04a", "#b83c1c"])
        s.add(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="6" ry="3" fill="{c}" transform="rotate({rnd.randint(0, 180)} {f(x)} {f(y)})"/>')
    for _ in range(14):  # a few leaves in the air, small and soft
        x, y = rnd.uniform(0, W), rnd.uniform(120, 320)
        c = rnd.choice(["#e8902a", "#d9541e", "#f2c04a"])
        s.add(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="5" ry="2.5" fill="{c}" opacity="0.8" transform="rotate({rnd.randint(0, 180)} {f(x)} {f(y)})"/>')
    s.write("autumn_background")


def winter():
    s = Svg()
    sky(s, [(0, "#16203f"), (0.45, "#3f4f86"), (0.72, "#aab6dc")])
    stars(s, 140, 41, 0, 380, dim=(0.2, 0.9))
    moon(s, 410, 150, 40)
    mountains(s, 42, 710, 230, s.linear([(0, "#8d9bc4"), (1, "#6b79a6")]), snow="#eef3ff", peaks=5)
    s.add(f'<rect x="0" y="690" width="{W}" height="50" fill="#c9d4f0" opacity="0.4" filter="{s.blur(10)}"/>')
    hills(s, 43, 770, 22, s.linear([(0, "#dfe7fa"), (1, "#c3cfee")]))
    for i, x in enumerate(range(-10, 560, 30)):
        pine(s, x + (i % 2) * 9, 782 + (i % 3) * 3, 40, "#2d4a5c", snow="#e9f0ff")
    hills(s, 44, 850, 26, s.linear([(0, "#f4f8ff"), (1, "#d5def3")]))
    # A cabin with a lit window.
    s.add('<rect x="360" y="800" width="80" height="54" fill="#6b4632"/>'
          '<path d="M350 806L400 770L450 806Z" fill="#f4f8ff"/><path d="M352 806L400 772L448 806L440 810L400 782L360 810Z" fill="#d5def3"/>'
          '<rect x="378" y="818" width="20" height="18" fill="#ffd27a"/><rect x="412" y="822" width="16" height="32" fill="#4a2f20"/>'
          '<rect x="424" y="776" width="10" height="22" fill="#5a3d2b"/>')
    glow(s, 388, 827, 40, "#ffcf6e", 0.5)
    pine(s, 60, 930, 150, "#24414f", snow="#f4f8ff")
    pine(s, 150, 950, 110, "#2a4a58", snow="#f4f8ff")
    pine(s, 500, 945, 130, "#24414f", snow="#f4f8ff")
    hills(s, 45, 925, 12, "#ffffff")
    s.write("winter_background")


# ---------------------------------------------------------------- space

def space_nebula():
    s = Svg()
    s.add(f'<rect width="{W}" height="{H}" fill="{s.linear([(0, "#070418"), (1, "#0b1030")])}"/>')
    b = s.blur(40)
    for x, y, r, c, a in [(150, 260, 230, "#7b2cbf", 0.55), (400, 200, 200, "#e0479e", 0.45), (300, 480, 260, "#3a0ca3", 0.45),
                          (120, 760, 220, "#4cc9f0", 0.35), (430, 820, 240, "#f72585", 0.35), (280, 640, 160, "#4361ee", 0.3)]:
        s.add(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{c}" opacity="{a}" filter="{b}"/>')
    stars(s, 380, 51, big=0.05)
    stars(s, 40, 52, color="#bde0fe", big=0.5, dim=(0.6, 1.0))
    # A ringed planet at the top left.
    cx, cy, r = 140, 150, 62
    ring = f'stroke="#f3d9a4" stroke-width="7" fill="none" stroke-linecap="round"'
    tilt = f'transform="rotate(-18 {cx} {cy})"'
    s.add(f'<path d="M{cx - 120} {cy}A120 26 0 0 1 {cx + 120} {cy}" {ring} opacity="0.45" {tilt}/>')  # behind
    s.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{s.radial([(0, "#ffd6a5"), (0.7, "#e07a5f"), (1, "#7a2e3a")], 0.35, 0.35, 0.75)}"/>')
    s.add(f'<clipPath id="planetclip"><circle cx="{cx}" cy="{cy}" r="{r}"/></clipPath>')
    bands = "".join(f'<path d="M{cx - r} {cy - 26 + k * 15}Q{cx} {cy - 36 + k * 15} {cx + r} {cy - 28 + k * 15}" '
                    f'stroke="#b5523b" stroke-width="5" opacity="0.35" fill="none"/>' for k in range(5))
    s.add(f'<g clip-path="url(#planetclip)">{bands}</g>')
    s.add(f'<path d="M{cx + 120} {cy}A120 26 0 0 1 {cx - 120} {cy}" {ring} opacity="0.85" {tilt}/>')  # in front
    # A small blue moon at the lower right.
    s.add(f'<circle cx="450" cy="860" r="30" fill="{s.radial([(0, "#caf0f8"), (1, "#0077b6")], 0.3, 0.3, 0.8)}"/>')
    s.write("space_1")


def space_moon():
    s = Svg()
    s.add(f'<rect width="{W}" height="{H}" fill="{s.linear([(0, "#02030a"), (0.8, "#0a1028")])}"/>')
    stars(s, 300, 61, 0, 760, big=0.06)
    # Earth rising.
    cx, cy, r = 380, 200, 95
    glow(s, cx, cy, r * 1.6, "#4ea8de", 0.45)
    s.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{s.radial([(0, "#5fa8ff"), (0.8, "#1d4fa3"), (1, "#0b2559")], 0.35, 0.35, 0.8)}"/>')
    s.add(f'<clipPath id="earthclip"><circle cx="{cx}" cy="{cy}" r="{r}"/></clipPath>')
    s.add(f'<g clip-path="url(#earthclip)">'
          f'<path d="M300 150C330 120 360 140 370 170C380 200 350 215 330 240C310 260 290 230 300 200Z" fill="#3f9b55"/>'
          f'<path d="M400 120C430 110 460 140 470 170C450 180 430 160 410 175C395 160 390 135 400 120Z" fill="#4caf50"/>'
          f'<path d="M390 240C420 230 440 260 420 285C400 290 385 270 390 240Z" fill="#c8a15a"/>'
          f'<path d="M280 180Q340 165 400 190T480 200" stroke="#ffffff" stroke-width="9" fill="none" opacity="0.55"/>'
          f'<path d="M300 250Q360 230 420 255T480 245" stroke="#ffffff" stroke-width="7" fill="none" opacity="0.45"/>'
          f'<circle cx="{cx + 40}" cy="{cy + 20}" r="{r}" fill="#000814" opacity="0.45"/></g>')
    # Lunar surface.
    hills(s, 62, 760, 20, s.linear([(0, "#6c6f7a"), (1, "#3a3c44")]))
    hills(s, 63, 830, 24, s.linear([(0, "#8a8d97"), (1, "#50535c")]))
    rnd = random.Random(64)
    for _ in range(22):
        x, y = rnd.uniform(0, W), rnd.uniform(800, 950)
        rw = 8 + 40 * (y - 800) / 150 * rnd.uniform(0.5, 1.0)
        s.add(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{f(rw)}" ry="{f(rw * 0.3)}" fill="#3e4048"/>'
              f'<ellipse cx="{f(x)}" cy="{f(y - rw * 0.06)}" rx="{f(rw * 0.85)}" ry="{f(rw * 0.22)}" fill="#2c2e35"/>'
              f'<path d="M{f(x - rw)} {f(y)}A{f(rw)} {f(rw * 0.3)} 0 0 0 {f(x + rw)} {f(y)}" stroke="#a7aab4" stroke-width="1.5" fill="none" opacity="0.6"/>')
    # A little lander with a flag.
    s.add('<g transform="translate(95 820)"><path d="M-22 18L-30 36M22 18L30 36M-34 36L-26 36M26 36L34 36" stroke="#c9ced8" stroke-width="3"/>'
          '<rect x="-22" y="0" width="44" height="20" fill="#d9b44a"/><path d="M-14 0L-10 -18L10 -18L14 0Z" fill="#e6e8ee"/>'
          '<rect x="-5" y="-14" width="10" height="7" fill="#2d3a5a"/></g>'
          '<path d="M150 850L150 805" stroke="#e6e8ee" stroke-width="2"/><rect x="150" y="805" width="22" height="14" fill="#e63946"/>')
    s.write("space_2")


def space_galaxy():
    s = Svg()
    s.add(f'<rect width="{W}" height="{H}" fill="{s.linear([(0, "#0a0620"), (0.5, "#120a33"), (1, "#06041a")])}"/>')
    stars(s, 320, 71, big=0.04)
    cx, cy = 290, 240
    glow(s, cx, cy, 230, "#8e7dff", 0.35)
    rnd = random.Random(72)
    dots = []
    for arm in range(2):
        for i in range(900):
            t = rnd.uniform(0.2, 1.0)
            ang = arm * math.pi + t * 3.6 * math.pi / 1.8 * 1.8 + rnd.gauss(0, 0.22)
            rr = 14 + 190 * t
            x = cx + rr * math.cos(ang)
            y = cy + rr * math.sin(ang) * 0.55
            c = rnd.choice(["#ffffff", "#cdb4ff", "#a0c4ff", "#ffc6ff"])
            dots.append(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(rnd.uniform(0.5, 1.6))}" fill="{c}" opacity="{rnd.uniform(0.3, 0.9):.2f}"/>')
    s.add(f'<g transform="rotate(-20 {cx} {cy})">' + "".join(dots) + "</g>")
    s.add(f'<ellipse cx="{cx}" cy="{cy}" rx="46" ry="26" fill="#fff4d6" opacity="0.85" filter="{s.blur(10)}" transform="rotate(-20 {cx} {cy})"/>')
    s.add(f'<circle cx="{cx}" cy="{cy}" r="10" fill="#ffffff"/>')
    # Bright cluster and a comet at the bottom.
    b = s.blur(30)
    s.add(f'<circle cx="120" cy="780" r="150" fill="#5a189a" opacity="0.4" filter="{b}"/>'
          f'<circle cx="430" cy="860" r="170" fill="#3c096c" opacity="0.45" filter="{b}"/>')
    stars(s, 60, 73, 720, 960, color="#e0c3fc", big=0.3, dim=(0.5, 1.0))
    s.add(f'<path d="M440 760L300 840" stroke="{s.linear([(0, "#ffffff", 0), (1, "#bde0fe", 0.9)], 0, 0, 1, 0)}" stroke-width="6" stroke-linecap="round"/>'
          '<circle cx="300" cy="840" r="6" fill="#ffffff"/>')
    s.write("space_3")


def space_mars():
    s = Svg()
    sky(s, [(0, "#3b1f2b"), (0.45, "#a4553d"), (0.75, "#e8a473")])
    stars(s, 60, 81, 0, 260, dim=(0.2, 0.6))
    sun(s, 150, 300, 14, "#fff7e6", "#ffe0b8", 110)
    for cx, cy, r in [(400, 120, 26), (470, 210, 12)]:
        s.add(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{s.radial([(0, "#d9c3a5"), (1, "#7b6450")], 0.35, 0.35, 0.8)}"/>')
    # Mesas in the haze.
    s.add('<path d="M-10 720L40 720L60 660L150 655L170 720L330 720L345 680L420 676L440 720L550 720L550 760L-10 760Z" fill="#b8664a" opacity="0.75"/>')
    s.add(f'<rect x="0" y="680" width="{W}" height="60" fill="#f0b48a" opacity="0.35" filter="{s.blur(12)}"/>')
    hills(s, 82, 760, 18, s.linear([(0, "#c2623b"), (1, "#9e4a2a")]))
    hills(s, 83, 830, 30, s.linear([(0, "#d4743f"), (1, "#a3502a")]))
    pts = hills(s, 84, 900, 24, s.linear([(0, "#b3552c"), (1, "#7d3719")]))
    rnd = random.Random(85)
    for _ in range(20):
        x, y = rnd.uniform(0, W), rnd.uniform(860, 955)
        r = rnd.uniform(4, 14)
        s.add(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{f(r)}" ry="{f(r * 0.6)}" fill="#5e2a14"/>'
              f'<ellipse cx="{f(x - r * 0.3)}" cy="{f(y - r * 0.25)}" rx="{f(r * 0.5)}" ry="{f(r * 0.25)}" fill="#c97a4a" opacity="0.6"/>')
    for i in range(6):
        y = 840 + i * 18
        s.add(f'<path d="M-10 {y}Q200 {y - 14} 550 {y + 6}" stroke="#f3a56c" stroke-width="1.2" fill="none" opacity="0.35"/>')
    # A rover's tracks and the rover.
    s.add('<path d="M20 960Q160 900 330 872M40 960Q175 905 338 878" stroke="#6b2f16" stroke-width="3" fill="none" opacity="0.6"/>'
          '<g transform="translate(360 862)"><rect x="-26" y="-14" width="52" height="14" fill="#e9e4d8"/>'
          '<circle cx="-20" cy="4" r="6" fill="#333"/><circle cx="0" cy="4" r="6" fill="#333"/><circle cx="20" cy="4" r="6" fill="#333"/>'
          '<path d="M10 -14L14 -30M6 -30L22 -30" stroke="#e9e4d8" stroke-width="3"/><rect x="-22" y="-20" width="26" height="5" fill="#2b4a7a"/></g>')
    s.write("space_4")


# ---------------------------------------------------------------- paradise

def paradise_beach():
    s = Svg()
    sky(s, [(0, "#4b2a7a"), (0.35, "#c9457a"), (0.6, "#ff9a5a"), (0.7, "#ffd38a")])
    cloud(s, 120, 210, 90, "#ff8fa3", 0.55, 6, seed=91)
    cloud(s, 420, 300, 80, "#ffb38a", 0.5, 6, seed=92)
    cloud(s, 330, 120, 60, "#a4508b", 0.5, 6, seed=93)
    sun(s, 270, 660, 70, "#ffe29a", "#ffd07a", 300)
    s.add(f'<rect x="0" y="660" width="{W}" height="{H - 660}" fill="#000" opacity="0"/>')
    water(s, 660, [(0, "#ff9f7a"), (0.25, "#d66a8a"), (1, "#3b3f8f")], 94, "#ffe6a8", 120, 0.55, x_focus=270)
    s.add('<path d="M-10 700Q40 688 90 696Q110 690 140 700L-10 704Z" fill="#5a2d5e" opacity="0.8"/>')
    # Sand and palms.
    land(s, ridge(95, 880, 16), s.linear([(0, "#f7c59f"), (1, "#e09f6e")]))
    s.add('<path d="M-10 878Q270 860 550 884" stroke="#ffffff" stroke-width="4" fill="none" opacity="0.6"/>')
    palm(s, 40, 960, 330, 70, trunk="#5b3a3a", leaf="#2d6a4f", leaf2="#40916c")
    palm(s, 505, 960, 280, -60, trunk="#5b3a3a", leaf="#2d6a4f", leaf2="#40916c")
    palm(s, 455, 960, 180, -25, trunk="#5b3a3a", leaf="#1b4332", leaf2="#2d6a4f")
    for x, y in [(230, 920), (300, 935)]:
        s.add(f'<path d="M{x} {y}q8 -14 16 0z" fill="#ff7b7b"/><path d="M{x + 40} {y + 6}l6 -8l6 8z" fill="#ffd6a5"/>')
    s.write("paradise_1")


def paradise_falls():
    s = Svg()
    sky(s, [(0, "#5ec8f0"), (0.5, "#b8ecf5"), (0.7, "#e8fbf6")])
    cloud(s, 380, 140, 70, "#ffffff", 0.9, 2, seed=101)
    cloud(s, 160, 250, 50, "#ffffff", 0.8, 2, seed=102)
    # Cliffs on both sides with a waterfall down the left one.
    s.add(f'<path d="M-10 960L-10 120Q60 100 120 150Q150 260 140 420Q150 600 180 760L200 960Z" fill="{s.linear([(0, "#2d6a4f"), (1, "#1b4332")], 0, 0, 1, 0)}"/>')
    s.add(f'<path d="M550 960L550 200Q480 190 440 240Q410 380 420 520Q410 680 380 800L360 960Z" fill="{s.linear([(0, "#1b4332"), (1, "#2d6a4f")], 0, 0, 1, 0)}"/>')
    for i in range(10):
        x = 100 + i * 4
        s.add(f'<path d="M{x} 150Q{x + 8} 450 {x + 30 + i * 2} 830" stroke="{"#ffffff" if i % 2 else "#bdf2ff"}" stroke-width="{5 - i % 3}" fill="none" opacity="0.85"/>')
    s.add(f'<ellipse cx="150" cy="835" rx="90" ry="30" fill="#ffffff" opacity="0.7" filter="{s.blur(10)}"/>')
    rnd = random.Random(103)
    for side in (0, 1):
        for _ in range(30):
            x = rnd.uniform(-20, 150) if side == 0 else rnd.uniform(410, 560)
            y = rnd.uniform(120, 900)
            if 0 == side and (90 < x < 150 and y < 820 or y < 150):
                continue
            if 1 == side and y < 240:
                continue
            s.add(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(rnd.uniform(14, 30))}" fill="{rnd.choice(["#40916c", "#52b788", "#2d6a4f", "#74c69d"])}"/>')
    water(s, 830, [(0, "#48cae4"), (1, "#0096c7")], 104, "#e0fbfc", 50, 0.6)
    # Flowers and big leaves at the front.
    for x, y, c in [(40, 900, "#ff5d8f"), (80, 930, "#ffb703"), (480, 910, "#ff5d8f"), (515, 940, "#f15bb5"), (440, 945, "#ffb703")]:
        for k in range(5):
            a = k * 2 * math.pi / 5
            s.add(f'<ellipse cx="{f(x + 8 * math.cos(a))}" cy="{f(y + 8 * math.sin(a))}" rx="8" ry="5" fill="{c}" transform="rotate({f(math.degrees(a))} {f(x + 8 * math.cos(a))} {f(y + 8 * math.sin(a))})"/>')
        s.add(f'<circle cx="{x}" cy="{y}" r="4" fill="#fff3b0"/>')
    s.add('<path d="M0 960Q30 880 110 870Q70 920 60 960Z" fill="#2d6a4f"/><path d="M540 960Q500 870 420 880Q470 920 470 960Z" fill="#1b4332"/>')
    birds(s, 105, 3, 250, 360, 300, 360, "#ffffff")
    s.write("paradise_2")


def paradise_islands():
    s = Svg()
    sky(s, [(0, "#8ec5fc"), (0.45, "#e0c3fc"), (0.75, "#ffe5ec")])
    # Rainbow over the top.
    for i, c in enumerate(["#ff595e", "#ffca3a", "#8ac926", "#1982c4", "#6a4c93"]):
        s.add(f'<path d="M-40 420A310 310 0 0 1 580 420" stroke="{c}" stroke-width="11" fill="none" opacity="0.35" transform="translate(0 {i * 11})"/>')
    sun(s, 90, 110, 30, "#fff3c4", "#fff7d6", 160)

    def island(cx, cy, w, seed):
        rnd = random.Random(seed)
        s.add(f'<path d="M{cx - w} {cy}Q{cx} {cy - w * 0.18} {cx + w} {cy}L{cx + w * 0.5} {cy + w * 0.35}L{cx + w * 0.1} {cy + w * 0.9}L{cx - w * 0.3} {cy + w * 0.45}Z" fill="{s.linear([(0, "#a47148"), (1, "#6f4518")])}"/>')
        s.add(f'<path d="M{cx - w - 4} {cy + 2}Q{cx} {cy - w * 0.22} {cx + w + 4} {cy + 2}Q{cx} {cy + w * 0.08} {cx - w - 4} {cy + 2}Z" fill="#80b918"/>')
        for _ in range(3):
            round_tree(s, cx + rnd.uniform(-w * 0.6, w * 0.6), cy - w * 0.05, w * 0.35, "#55a630", seed=rnd.randint(0, 99), shade="#aacc00")
        s.add(f'<path d="M{cx + w * 0.6} {cy + 4}Q{cx + w * 0.66} {cy + w * 0.8} {cx + w * 0.62} {cy + w * 1.5}" stroke="#caf0f8" stroke-width="3" fill="none" opacity="0.8"/>')

    island(130, 200, 60, 111)
    island(430, 250, 45, 112)
    island(410, 800, 80, 113)
    # Sea of clouds at the bottom.
    for i, (x, y, sc) in enumerate([(60, 900, 120), (260, 880, 140), (480, 905, 120), (150, 950, 150), (400, 960, 160)]):
        cloud(s, x, y, sc, "#ffffff", 0.95, 2, seed=114 + i)
    cloud(s, 90, 720, 60, "#ffffff", 0.7, 3, seed=120)
    birds(s, 121, 3, 260, 340, 150, 200, "#7a5c99")
    s.write("paradise_3")


def paradise_lagoon():
    s = Svg()
    sky(s, [(0, "#ffb5a7"), (0.4, "#fcd5ce"), (0.62, "#f8edeb")])
    sun(s, 380, 520, 36, "#fff1e6", "#ffd6c2", 200)
    cloud(s, 120, 160, 80, "#ffffff", 0.8, 4, seed=131)
    cloud(s, 420, 110, 60, "#ffffff", 0.7, 4, seed=132)
    # A far volcanic island.
    s.add('<path d="M60 640Q140 520 200 500Q230 495 250 520Q320 600 400 640Z" fill="#6d9f9a" opacity="0.8"/>')
    s.add(f'<rect x="0" y="600" width="{W}" height="50" fill="#ffffff" opacity="0.35" filter="{s.blur(10)}"/>')
    water(s, 640, [(0, "#a8e6e2"), (0.4, "#48cae4"), (1, "#0a9396")], 133, "#ffffff", 80, 0.45, x_focus=380)
    # Overwater bungalows on stilts along a jetty.
    s.add('<path d="M-10 880L560 830" stroke="#8d6346" stroke-width="8"/>')
    for i, x in enumerate([40, 190, 340, 480]):
        y = 872 - i * 13
        s.add(f'<g transform="translate({x} {y})">'
              f'<path d="M-26 0L-26 40M26 0L26 40M0 0L0 40" stroke="#6b4a33" stroke-width="4"/>'
              f'<rect x="-34" y="-30" width="68" height="32" fill="#e9c46a"/>'
              f'<path d="M-44 -28L0 -66L44 -28Z" fill="#bc6c25"/><path d="M-44 -28L0 -66L44 -28" stroke="#8a4b17" stroke-width="3" fill="none"/>'
              f'<rect x="-10" y="-22" width="20" height="24" fill="#6b4a33"/></g>')
    palm(s, 20, 960, 220, 50, trunk="#6b4a33", leaf="#2a9d8f", leaf2="#52b69a")
    palm(s, 525, 960, 250, -55, trunk="#6b4a33", leaf="#2a9d8f", leaf2="#52b69a")
    birds(s, 134, 3, 150, 260, 300, 360, "#8a5a6a")
    s.write("paradise_4")


# ---------------------------------------------------------------- ancient

def ancient_egypt():
    s = Svg()
    sky(s, [(0, "#3d2c6d"), (0.3, "#c0577a"), (0.55, "#f6a55a"), (0.72, "#ffd98a")])
    sun(s, 300, 640, 80, "#fff0b3", "#ffcf7a", 320)

    def pyramid(cx, base, w, h, light, dark):
        s.add(f'<path d="M{cx - w} {base}L{cx} {base - h}L{cx + w * 0.3} {base}Z" fill="{light}"/>'
              f'<path d="M{cx} {base - h}L{cx + w} {base}L{cx + w * 0.3} {base}Z" fill="{dark}"/>')
        for k in range(1, 8):
            y = base - h * k / 8
            s.add(f'<path d="M{f(cx - w * (1 - k / 8))} {f(y)}L{f(cx + w * 0.3 * (1 - k / 8))} {f(y)}" stroke="{dark}" stroke-width="1" opacity="0.4"/>')

    pyramid(110, 720, 120, 150, "#e3a15c", "#a8663a")
    pyramid(330, 724, 170, 210, "#eab06a", "#b06c3e")
    pyramid(480, 722, 80, 95, "#d9965a", "#9c5e36")
    land(s, ridge(141, 740, 12), s.linear([(0, "#f0b66e"), (1, "#d8954f")]))
    land(s, ridge(142, 820, 26), s.linear([(0, "#f6c47e"), (1, "#dc9a55")]))
    # An oasis with palms and an obelisk at the front.
    s.add('<ellipse cx="420" cy="905" rx="110" ry="20" fill="#3fa7b5"/><ellipse cx="420" cy="900" rx="90" ry="10" fill="#7fd3dc" opacity="0.6"/>')
    palm(s, 360, 905, 150, -20, trunk="#6b4226", leaf="#3a7d44", leaf2="#5aa05e")
    palm(s, 490, 910, 180, 25, trunk="#6b4226", leaf="#3a7d44", leaf2="#5aa05e")
    s.add('<path d="M70 960L80 780L92 765L104 780L114 960Z" fill="#c98a4b"/><path d="M92 765L104 780L114 960L96 960Z" fill="#9b6436"/>')
    for k in range(6):
        y = 800 + k * 24
        s.add(f'<path d="M86 {y}h8M88 {y + 8}h6" stroke="#7a4a24" stroke-width="2"/>')
    land(s, ridge(143, 930, 10), s.linear([(0, "#e8ad68"), (1, "#c9853f")]))
    birds(s, 144, 3, 120, 230, 380, 430, "#5a2a40")
    s.write("ancient_1")


def ancient_greece():
    s = Svg()
    sky(s, [(0, "#2a6fdb"), (0.5, "#7fb8f0"), (0.7, "#d6ecff")])
    sun(s, 110, 130, 40, "#fffbe0", "#fff4c0", 200)
    cloud(s, 400, 170, 70, "#ffffff", 0.9, 1.5, seed=151)
    water(s, 690, [(0, "#5aa9e6"), (1, "#1d4e89")], 152, "#ffffff", 60, 0.4)
    s.add('<path d="M330 690Q380 660 430 668Q470 660 520 690Z" fill="#7c9cb8" opacity="0.7"/>')
    # A headland with the temple.
    land(s, [(-10, 780), (80, 760), (200, 752), (300, 770), (360, 820), (420, 900), (440, 960)], s.linear([(0, "#c8b48a"), (1, "#8c7a55")]))
    base, left, right = 756, 50, 300
    s.add(f'<rect x="{left - 10}" y="{base}" width="{right - left + 20}" height="10" fill="#f2eee3"/>'
          f'<rect x="{left - 18}" y="{base + 10}" width="{right - left + 36}" height="10" fill="#e2dccb"/>')
    for i in range(7):
        x = left + i * (right - left) / 6
        s.add(f'<rect x="{f(x - 8)}" y="{base - 110}" width="16" height="110" fill="#f7f4ec"/>'
              f'<rect x="{f(x - 2)}" y="{base - 110}" width="3" height="110" fill="#d9d2bf"/>'
              f'<rect x="{f(x - 12)}" y="{base - 118}" width="24" height="8" fill="#ece7da"/>')
    s.add(f'<rect x="{left - 16}" y="{base - 134}" width="{right - left + 32}" height="16" fill="#efeadd"/>'
          f'<path d="M{left - 20} {base - 134}L{(left + right) / 2} {base - 182}L{right + 20} {base - 134}Z" fill="#f7f4ec"/>'
          f'<path d="M{left + 10} {base - 138}L{(left + right) / 2} {base - 172}L{right - 10} {base - 138}Z" fill="#ddd5c1"/>')
    # Olive trees and cypresses.
    round_tree(s, 360, 830, 60, "#7d9b64", trunk="#5b4a3a", seed=153, shade="#a8c090")
    for x, y, h in [(470, 900, 150), (505, 920, 120)]:
        s.add(f'<path d="M{x} {y - h}Q{x + 18} {y - h * 0.4} {x + 10} {y}L{x - 10} {y}Q{x - 18} {y - h * 0.4} {x} {y - h}Z" fill="#2f5d3a"/>')
    land(s, ridge(154, 930, 10), s.linear([(0, "#9aa86a"), (1, "#6c7a45")]))
    flowers(s, 155, 25, 925, 955, ["#ffffff", "#f7b2bd"], 2, 3.5)
    birds(s, 156, 3, 260, 360, 260, 320, "#ffffff")
    s.write("ancient_2")


def ancient_maya():
    s = Svg()
    sky(s, [(0, "#0f5257"), (0.45, "#62a87c"), (0.7, "#d8f3dc")])
    sun(s, 420, 180, 34, "#fffae0", "#f3ffd0", 200)
    for i, (x, y) in enumerate([(100, 330), (430, 400), (250, 260)]):
        cloud(s, x, y, 90, "#eafff1", 0.45, 8, seed=161 + i)
    # The step pyramid.
    cx, base = 270, 800
    for k in range(7):
        w = 190 - k * 24
        y = base - (k + 1) * 30
        s.add(f'<rect x="{cx - w}" y="{y}" width="{2 * w}" height="31" fill="{"#9c9a7a" if k % 2 else "#aaa784"}"/>'
              f'<rect x="{cx - w}" y="{y}" width="{2 * w}" height="4" fill="#c9c6a2"/>')
    s.add(f'<path d="M{cx - 26} {base}L{cx - 18} {base - 210}L{cx + 18} {base - 210}L{cx + 26} {base}Z" fill="#8a8768"/>')
    for k in range(20):
        y = base - k * 10.5
        s.add(f'<path d="M{cx - 25 + k * 0.4} {f(y)}h{f(50 - k * 0.8)}" stroke="#6f6c52" stroke-width="1.5"/>')
    s.add(f'<rect x="{cx - 40}" y="{base - 262}" width="80" height="52" fill="#a6a380"/><rect x="{cx - 14}" y="{base - 244}" width="28" height="34" fill="#3b3a2c"/>'
          f'<rect x="{cx - 48}" y="{base - 270}" width="96" height="10" fill="#8a8768"/>')
    s.add(f'<rect x="0" y="700" width="{W}" height="70" fill="#d8f3dc" opacity="0.4" filter="{s.blur(12)}"/>')
    # Jungle canopy layers.
    rnd = random.Random(162)
    for layer, (y0, col, rmin, rmax) in enumerate([(780, "#2d6a4f", 20, 34), (850, "#1b4332", 26, 44), (920, "#081c15", 32, 54)]):
        for i in range(16):
            x = -20 + i * 38 + rnd.uniform(-10, 10)
            s.add(f'<circle cx="{f(x)}" cy="{f(y0 + rnd.uniform(-14, 14))}" r="{f(rnd.uniform(rmin, rmax))}" fill="{col}"/>')
        s.add(f'<rect x="0" y="{y0}" width="{W}" height="{H - y0}" fill="{col}"/>')
    for x in (30, 510):
        s.add(f'<path d="M{x} 0Q{x + 20} 200 {x - 10} 420" stroke="#1b4332" stroke-width="5" fill="none"/>')
        for k in range(8):
            y = 40 + k * 48
            s.add(f'<ellipse cx="{x + 10 + (k % 2) * 12 - 6}" cy="{y}" rx="12" ry="6" fill="#2d6a4f"/>')
    s.add('<path d="M-10 0Q120 60 270 30Q420 0 560 50L560 -10L-10 -10Z" fill="#081c15" opacity="0.85"/>')
    birds(s, 163, 2, 120, 200, 430, 470, "#0f3b2e")
    s.write("ancient_3")


def ancient_stones():
    s = Svg()
    sky(s, [(0, "#140f2d"), (0.4, "#4a3a78"), (0.62, "#c9789a"), (0.74, "#f7b58a")])
    stars(s, 160, 171, 0, 400, dim=(0.2, 0.9))
    moon(s, 130, 170, 30)
    hills(s, 172, 760, 18, "#4f4466", extra=' opacity="0.85"')
    hills(s, 173, 800, 12, s.linear([(0, "#3c5a3e"), (1, "#253d2a")]))

    def stone(x, y, w, h, lean=0):
        s.add(f'<path d="M{x} {y}L{x + lean} {y - h}Q{x + w / 2} {y - h - 4} {x + w + lean} {y - h}L{x + w} {y}Z" fill="#6d6a7d"/>'
              f'<path d="M{x + w * 0.6} {y}L{x + w * 0.6 + lean} {y - h}L{x + w + lean} {y - h}L{x + w} {y}Z" fill="#4b485a"/>')

    base = 860
    for x, w, h in [(40, 34, 110), (84, 34, 112), (200, 38, 126), (246, 38, 126), (360, 34, 106), (404, 34, 110)]:
        stone(x, base, w, h)
    for x, w in [(34, 90), (194, 96), (354, 90)]:
        s.add(f'<rect x="{x}" y="{base - 132 + (6 if w == 96 else 16)}" width="{w}" height="20" rx="3" fill="#7b7890"/>'
              f'<rect x="{x}" y="{base - 132 + (6 if w == 96 else 16) + 14}" width="{w}" height="6" fill="#4b485a"/>')
    stone(150, base + 6, 26, 70, lean=-6)
    stone(480, base + 4, 30, 90, lean=5)
    s.add('<path d="M300 872L350 868L352 880L298 884Z" fill="#5a5768"/>')
    land(s, ridge(174, 880, 10), s.linear([(0, "#2f4a33"), (1, "#16261a")]))
    grass(s, 175, 220, 880, 960, "#4f7a52", 0.6)
    glow(s, 270, 720, 200, "#ffc58a", 0.18)
    s.write("ancient_4")


ALL = [spring, summer, autumn, winter, space_nebula, space_moon, space_galaxy, space_mars,
       paradise_beach, paradise_falls, paradise_islands, paradise_lagoon,
       ancient_egypt, ancient_greece, ancient_maya, ancient_stones]

if __name__ == "__main__":
    for make in ALL:
        make()
