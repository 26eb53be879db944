#!/usr/bin/env python3
"""Writes the ball and platform SVGs in this folder (balls/*.svg, platforms/*.svg).

The SVGs are committed; the build only runs rsvg-convert on them. Run this again after
changing a design:  python3 assets/textures/generate.py

Ball textures are equirectangular, 1024 x 512: x = longitude (0..360 deg, left to right),
y = 0 at the north (top) pole, 512 at the south pole. Shapes that live on the sphere
(discs, seams, panels) are computed on the unit sphere and projected, so they look right
once wrapped; anything touching the left/right edge is drawn a second time one width away
so the wrap is seamless.
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 1024, 512
DEG = math.pi / 180


# ---------------------------------------------------------------- sphere helpers
def norm(v):
    l = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2)
    return (v[0] / l, v[1] / l, v[2] / l)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def add(a, b, s=1.0):
    return (a[0] + b[0] * s, a[1] + b[1] * s, a[2] + b[2] * s)


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def from_lonlat(lon, lat):
    """lon, lat in degrees -> unit vector; y is up (north pole)."""
    lo, la = lon * DEG, lat * DEG
    return (math.cos(la) * math.cos(lo), math.sin(la), math.cos(la) * math.sin(lo))


def to_xy(p):
    lon = math.atan2(p[2], p[0]) % (2 * math.pi)
    lat = math.asin(max(-1.0, min(1.0, p[1])))
    return lon / (2 * math.pi) * W, (0.5 - lat / math.pi) * H


def slerp(a, b, n):
    om = math.acos(max(-1.0, min(1.0, dot(a, b))))
    out = []
    for i in range(n + 1):
        t = i / n
        if om < 1e-9:
            out.append(a)
            continue
        s0 = math.sin((1 - t) * om) / math.sin(om)
        s1 = math.sin(t * om) / math.sin(om)
        out.append(norm(add(scale(a, s0), b, s1)))
    return out


def small_circle(c, r_deg, n=180):
    """Points at angular distance r from centre c."""
    c = norm(c)
    t = norm(cross(c, (0, 1, 0)) if abs(c[1]) < 0.9 else cross(c, (1, 0, 0)))
    b = cross(c, t)
    r = r_deg * DEG
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        d = add(scale(t, math.cos(a)), b, math.sin(a))
        pts.append(norm(add(scale(c, math.cos(r)), d, math.sin(r))))
    return pts


def unwrap(xy):
    out = [xy[0]]
    for x, y in xy[1:]:
        px = out[-1][0]
        while x - px > W / 2:
            x -= W
        while px - x > W / 2:
            x += W
        out.append((x, y))
    return out


def shifts(xy, margin=40):
    xs = [p[0] for p in xy]
    res = []
    for k in (-1, 0, 1):
        if max(xs) + k * W > -margin and min(xs) + k * W < W + margin:
            res.append(k * W)
    return res


def path_d(xy, closed, dx=0.0):
    s = "M" + " L".join("%.2f,%.2f" % (x + dx, y) for x, y in xy)
    return s + (" Z" if closed else "")


def sphere_poly(pts, closed=True, margin=40):
    """Path data (with wrapped copies) for a polygon / polyline given as sphere points.
    The shape must not contain a pole."""
    xy = unwrap([to_xy(p) for p in pts])
    return " ".join(path_d(xy, closed, dx) for dx in shifts(xy, margin))


def sphere_edges_path(edges, steps=16, margin=40):
    parts = []
    for a, b in edges:
        parts.append(sphere_poly(slerp(a, b, steps), closed=False, margin=margin))
    return " ".join(parts)


def svg(body, defs="", w=W, h=H):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="0 0 %d %d">\n<defs>%s</defs>\n%s\n</svg>\n' % (w, h, w, h, defs, body))


def write(rel, text):
    path = os.path.join(HERE, rel)
    with open(path, "w") as f:
        f.write(text)
    print("wrote", rel)


def noise_layer(fid, freq, octaves, seed, matrix, w=W, h=H, both=False, m=96):
    """A layer of fractal noise (coloured by the feColorMatrix values `matrix`) that wraps
    seamlessly: near the left (and, with both, the top) edge it fades into the noise found one
    tile width further on, so the last column continues into the first.
    Returns (defs, body)."""
    hh = h + (m if both else 0)
    defs = ('<filter id="%s" filterUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d" '
            'color-interpolation-filters="sRGB">'
            '<feTurbulence type="fractalNoise" baseFrequency="%s" numOctaves="%d" seed="%d" result="n"/>'
            '<feColorMatrix in="n" type="matrix" values="%s"/></filter>' % (fid, w + m, hh, freq, octaves, seed, matrix))
    for axis, (x2, y2) in (("x", (m, 0)), ("y", (0, m))):
        for kind, (a, b) in (("in", ("#000", "#fff")), ("out", ("#fff", "#000"))):
            defs += ('<linearGradient id="%s_%s%s" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="%d" y2="%d">'
                     '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                     '<mask id="%s_m%s%s" maskUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d">'
                     '<rect width="%d" height="%d" fill="url(#%s_%s%s)"/></mask>'
                     % (fid, axis, kind, x2, y2, a, b, fid, axis, kind, w, h, w, h, fid, axis, kind))
    copies = [(0, 0, "in", "in"), (w, 0, "out", "in")]
    if both:
        copies += [(0, h, "in", "out"), (w, h, "out", "out")]
    body = []
    for dx, dy, mx, my in copies:
        rw = w if dx == 0 else m
        rh = h if dy == 0 else m
        inner = ('<g transform="translate(%d,%d)"><rect x="%d" y="%d" width="%d" height="%d" filter="url(#%s)"/></g>'
                 % (-dx, -dy, dx, dy, rw, rh, fid))
        if both:
            inner = '<g mask="url(#%s_my%s)">%s</g>' % (fid, my, inner)
        body.append('<g mask="url(#%s_mx%s)">%s</g>' % (fid, mx, inner))
    return defs, "<g>%s</g>" % "".join(body)


def grain(fid, freq, octaves, seed, strength, w=W, h=H, both=False, rgb="0 0 0"):
    """Seamless noise that darkens (rgb black) or tints by up to `strength` alpha."""
    r, g, b = rgb.split()
    matrix = "0 0 0 0 %s  0 0 0 0 %s  0 0 0 0 %s  %.3f 0 0 0 %.3f" % (r, g, b, 2.5 * strength, -0.9 * strength)
    return noise_layer(fid, freq, octaves, seed, matrix, w, h, both)


# ---------------------------------------------------------------- balls
def speckle_dots(rng, n, colours, rmin, rmax, opacity):
    """Dots spread evenly on the sphere, widened near the poles so they stay round when wrapped."""
    out = []
    for _ in range(n):
        z = rng.uniform(-1, 1)
        lon = rng.uniform(0, 360)
        lat = math.asin(z) / DEG
        x, y = (lon / 360) * W, (0.5 - lat / 180) * H
        r = rng.uniform(rmin, rmax)
        rx = min(r / max(math.cos(lat * DEG), 0.05), 60)
        c = rng.choice(colours)
        for dx in (-W, 0, W):
            if -rx - 2 < x + dx < W + rx + 2:
                out.append('<ellipse cx="%.1f" cy="%.1f" rx="%.2f" ry="%.2f" fill="%s" opacity="%.2f"/>'
                           % (x + dx, y, rx, r, c, opacity))
    return "\n".join(out)


def ball_plain(name, base, top, bottom, seed, speck=None, noise=0.05):
    rng = random.Random(seed)
    defs = ('<linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.5" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
            '</linearGradient>' % (top, base, bottom))
    nd, nb = grain("n", "0.02 0.04", 4, seed, noise)
    defs += nd
    body = '<rect width="%d" height="%d" fill="url(#g)"/>' % (W, H) + nb
    if speck:
        body += "\n" + speckle_dots(rng, *speck)
    write("balls/%s.svg" % name, svg(body, defs))


def ball_billiard(name, number, colour, dark, striped):
    defs = ('<radialGradient id="disc" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0.8" stop-color="#ffffff"/><stop offset="1" stop-color="#f1efe6"/></radialGradient>')
    ivory = "#f7f4ea"
    body = []
    if striped:
        band = 38  # stripe half-height in degrees of latitude
        y0 = (0.5 - band / 180) * H
        y1 = (0.5 + band / 180) * H
        body.append('<rect width="%d" height="%d" fill="%s"/>' % (W, H, ivory))
        body.append('<rect x="0" y="%.1f" width="%d" height="%.1f" fill="%s"/>' % (y0, W, y1 - y0, colour))
        body.append('<rect x="0" y="%.1f" width="%d" height="4" fill="%s" opacity="0.35"/>' % (y0, W, dark))
        body.append('<rect x="0" y="%.1f" width="%d" height="4" fill="%s" opacity="0.35"/>' % (y1 - 4, W, dark))
    else:
        body.append('<rect width="%d" height="%d" fill="%s"/>' % (W, H, colour))
    for lon in (90, 270):  # u = 0.25 and 0.75
        c = from_lonlat(lon, 0)
        body.append('<path d="%s" fill="%s" opacity="0.35"/>' % (sphere_poly(small_circle(c, 24.5)), dark))
        body.append('<path d="%s" fill="url(#disc)"/>' % sphere_poly(small_circle(c, 23)))
        x = lon / 360 * W
        body.append('<text x="%.1f" y="%.1f" font-family="DejaVu Sans" font-weight="bold" font-size="92" '
                    'text-anchor="middle" fill="#111111">%s</text>' % (x, H / 2 + 33, number))
        if number in ("6", "9"):
            body.append('<rect x="%.1f" y="%.1f" width="36" height="7" rx="3" fill="#111111"/>' % (x - 18, H / 2 + 40))
    write("balls/%s.svg" % name, svg("\n".join(body), defs))


def ball_basketball():
    w = 1.9  # seam half-width, degrees
    defs = ('<linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#d9621f"/><stop offset="0.5" stop-color="#e8752a"/><stop offset="1" stop-color="#d45d1c"/>'
            '</linearGradient>')
    pd, pb = noise_layer("pebble", "0.45 0.45", 2, 7, "0 0 0 0 0.35  0 0 0 0 0.12  0 0 0 0 0.02  0 0 0 -2.4 1.3")
    nd, nb = grain("n", "0.01 0.02", 3, 5, 0.06)
    defs += pd + nd
    body = ['<rect width="%d" height="%d" fill="url(#g)"/>' % (W, H), pb, nb]
    black = "#1b1410"
    seams = []
    # equator seam
    seams.append('M0,%.2f H%d V%.2f H0 Z' % ((0.5 - w / 180) * H, W, (0.5 + w / 180) * H))
    # meridian ring through lon 0 and lon 180: constant angular width on the sphere
    for lon0 in (0, 180, 360):
        left, right = [], []
        n = 160
        for i in range(n + 1):
            lat = -90 + 180 * i / n
            cl = math.cos(lat * DEG)
            s = math.sin(w * DEG) / cl if cl > 1e-6 else 2
            dl = 90 if s >= 1 else math.asin(s) / DEG
            y = (0.5 - lat / 180) * H
            left.append(((lon0 - dl) / 360 * W, y))
            right.append(((lon0 + dl) / 360 * W, y))
        seams.append(path_d(left + right[::-1], True))
    # the two curved side seams: small circles around lon 90 and lon 270 on the equator
    for lon in (90, 270):
        c = from_lonlat(lon, 0)
        outer = small_circle(c, 56 + w, 360)
        inner = small_circle(c, 56 - w, 360)
        seams.append(sphere_poly(outer) + " " + sphere_poly(inner))
    for s in seams:
        body.append('<path d="%s" fill="%s" fill-rule="evenodd"/>' % (s, black))
    write("balls/basketball.svg", svg("\n".join(body), defs))


def rot_to(a, b):
    """Rotation matrix taking unit vector a onto unit vector b."""
    v = cross(a, b)
    c = dot(a, b)
    k = 1 / (1 + c)
    return [[v[0] * v[0] * k + c, v[0] * v[1] * k - v[2], v[0] * v[2] * k + v[1]],
            [v[1] * v[0] * k + v[2], v[1] * v[1] * k + c, v[1] * v[2] * k - v[0]],
            [v[2] * v[0] * k - v[1], v[2] * v[1] * k + v[0], v[2] * v[2] * k + c]]


def rot_y(deg):
    c, s = math.cos(deg * DEG), math.sin(deg * DEG)
    return [[c, 0, s], [0, 1, 0], [-s, 0, c]]


def mat_mul(m, n):
    return [[sum(m[i][k] * n[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(m, v):
    return tuple(m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2] for i in range(3))


def even_perms(v):
    a, b, c = v
    return [(a, b, c), (b, c, a), (c, a, b)]


def signs(v):
    out = set()
    for sx in (1, -1):
        for sy in (1, -1):
            for sz in (1, -1):
                out.add((v[0] * sx, v[1] * sy, v[2] * sz))
    return out


def icosahedron():
    p = (1 + 5 ** 0.5) / 2
    verts = []
    for base in even_perms((0, 1, p)):
        for v in signs(base):
            if v not in verts:
                verts.append(v)
    verts = [norm(v) for v in verts]
    edge = min(math.acos(dot(verts[0], v)) for v in verts[1:])
    faces = []
    n = len(verts)
    for i in range(n):
        for j in range(i + 1, n):
            for k in range(j + 1, n):
                if all(abs(math.acos(max(-1, min(1, dot(verts[a], verts[b])))) - edge) < 1e-6
                       for a, b in ((i, j), (j, k), (i, k))):
                    faces.append((i, j, k))
    return verts, faces


def ball_football():
    p = (1 + 5 ** 0.5) / 2
    verts = set()
    for base in ((0, 1, 3 * p), (1, 2 + p, 2 * p), (p, 2, 2 * p + 1)):
        for perm in even_perms(base):
            verts |= signs(perm)
    verts = [norm(v) for v in verts]
    # hexagon (face centre of the icosahedron, direction (1,1,1)) on the north pole, turned a little
    m = mat_mul(rot_y(11), rot_to(norm((1, 1, 1)), (0, 1, 0)))
    verts = [apply(m, v) for v in verts]
    emin = min(dot(verts[0], v) for v in verts[1:] if v != verts[0])
    emax = max(dot(verts[0], v) for v in verts[1:])
    edges = []
    for i in range(len(verts)):
        for j in range(i + 1, len(verts)):
            if dot(verts[i], verts[j]) > emax - 1e-6:
                edges.append((verts[i], verts[j]))
    ico, _ = icosahedron()
    ico = [apply(m, v) for v in ico]
    body = ['<rect width="%d" height="%d" fill="#f6f6f2"/>' % (W, H)]
    pent = []
    for c in ico:
        near = sorted(verts, key=lambda v: -dot(v, c))[:5]
        t = norm(cross(c, (0, 1, 0)) if abs(c[1]) < 0.9 else cross(c, (1, 0, 0)))
        b = cross(c, t)
        near.sort(key=lambda v: math.atan2(dot(v, b), dot(v, t)))
        pts = []
        for i in range(5):
            # push the corners out a hair so the black meets the seam lines cleanly
            a = norm(add(near[i], c, -0.02))
            bb = norm(add(near[(i + 1) % 5], c, -0.02))
            pts += slerp(a, bb, 14)[:-1]
        pent.append(sphere_poly(pts))
    defs, nb = grain("n", "0.02 0.04", 3, 11, 0.035)
    body.append(nb)
    body.append('<path d="%s" fill="#151515"/>' % " ".join(pent))
    body.append('<path d="%s" fill="none" stroke="#2a2a2a" stroke-width="3.2" stroke-linejoin="round" '
                'stroke-linecap="round"/>' % sphere_edges_path(edges, 20))
    write("balls/football.svg", svg("\n".join(body), defs))


def goldberg_edges(freq):
    """Edges of the hexagon/pentagon cells dual to a frequency-subdivided icosahedron."""
    verts, faces = icosahedron()
    pts = {}
    tris = []

    def key(v):
        return (round(v[0], 6), round(v[1], 6), round(v[2], 6))

    for (ia, ib, ic) in faces:
        a, b, c = verts[ia], verts[ib], verts[ic]
        grid = {}
        for i in range(freq + 1):
            for j in range(freq + 1 - i):
                k = freq - i - j
                v = norm(add(add(scale(a, i / freq), b, j / freq), c, k / freq))
                grid[(i, j)] = key(v)
                pts[key(v)] = v
        for i in range(freq):
            for j in range(freq - i):
                tris.append((grid[(i, j)], grid[(i + 1, j)], grid[(i, j + 1)]))
                if i + j + 1 < freq:
                    tris.append((grid[(i + 1, j)], grid[(i + 1, j + 1)], grid[(i, j + 1)]))
    edge_tris = {}
    for t in tris:
        cen = norm(add(add(pts[t[0]], pts[t[1]]), pts[t[2]]))
        for e in ((t[0], t[1]), (t[1], t[2]), (t[0], t[2])):
            edge_tris.setdefault(tuple(sorted(e)), []).append(cen)
    return [tuple(v) for v in edge_tris.values() if len(v) == 2]


def ball_force_field():
    m = mat_mul(rot_y(7), rot_to(norm((0, 1, (1 + 5 ** 0.5) / 2)), (0, 1, 0)))
    edges = [(apply(m, a), apply(m, b)) for a, b in goldberg_edges(4)]
    d = sphere_edges_path(edges, 10, margin=110)
    defs = ('<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#5a0a02"/><stop offset="0.5" stop-color="#a8200a"/><stop offset="1" stop-color="#5a0a02"/>'
            '</linearGradient>')
    pd, pb = noise_layer("plasma", "0.008 0.016", 4, 3, "0 0 0 0 1  0 0 0 0 0.45  0 0 0 0 0.05  1.6 0 0 0 -0.55")
    defs += pd
    body = ['<rect width="%d" height="%d" fill="url(#bg)"/>' % (W, H), pb,
            ]
    # soft glow from wide faint strokes under a hot core (no blur filter, so the wrap stays exact)
    for width, colour, op in ((26, "#ff2a00", 0.10), (18, "#ff3a10", 0.16), (12, "#ff5a14", 0.28),
                              (7, "#ff8a20", 0.65), (4, "#ffc060", 0.9), (2.2, "#fff4c0", 1.0)):
        body.append('<path d="%s" fill="none" stroke="%s" stroke-opacity="%.2f" stroke-width="%.1f" '
                    'stroke-linecap="round" stroke-linejoin="round"/>' % (d, colour, op, width))
    write("balls/force_field.svg", svg("\n".join(body), defs))


def ball_black_white():
    body = ['<rect width="%d" height="%d" fill="#f4f4f4"/>' % (W, H)]
    cols, rows = 8, 4
    cw, rh = W / cols, H / rows
    for r in range(rows):
        for c in range(cols):
            if (r + c) % 2:
                body.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="#161616"/>' % (c * cw, r * rh, cw, rh))
    defs, nb = grain("n", "0.02 0.04", 3, 4, 0.03)
    body.append(nb)
    write("balls/black_white.svg", svg("\n".join(body), defs))


def ball_rainbow():
    colours = ["#e8232a", "#f7731c", "#fcd116", "#43b649", "#1d9bd8", "#3e4fb6", "#8a3fb2"]
    n = len(colours)
    stops = []
    for i, c in enumerate(colours):
        a, b = i / n, (i + 1) / n
        stops.append('<stop offset="%.4f" stop-color="%s"/>' % (a + 0.012, c))
        stops.append('<stop offset="%.4f" stop-color="%s"/>' % (b - 0.012, c))
    defs = '<linearGradient id="g" x1="0" y1="0" x2="0" y2="1">%s</linearGradient>' % "".join(stops)
    nd, nb = grain("n", "0.02 0.04", 3, 9, 0.03)
    defs += nd
    body = '<rect width="%d" height="%d" fill="url(#g)"/>' % (W, H) + nb
    write("balls/rainbow.svg", svg(body, defs))


def ball_crate():
    """Four crate faces round the middle (each 90 x 90 degrees), plank lids on the poles."""
    rng = random.Random(21)
    face = W / 4          # 256 px
    top = H / 4           # lat +45
    bot = 3 * H / 4       # lat -45
    frame = 30
    defs = ('<filter id="grainH" filterUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d" color-interpolation-filters="sRGB">'
            '<feTurbulence type="fractalNoise" baseFrequency="0.004 0.12" numOctaves="3" seed="2" stitchTiles="stitch" result="n"/>'
            '<feColorMatrix in="n" type="matrix" values="0 0 0 0 0.28  0 0 0 0 0.15  0 0 0 0 0.05  2.6 0 0 0 -1.0" result="m"/>'
            '<feComposite in="m" in2="SourceGraphic" operator="atop" result="c"/>'
            '<feMerge><feMergeNode in="SourceGraphic"/><feMergeNode in="c"/></feMerge></filter>'
            '<filter id="grainV" filterUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d" color-interpolation-filters="sRGB">'
            '<feTurbulence type="fractalNoise" baseFrequency="0.24 0.008" numOctaves="3" seed="6" stitchTiles="stitch" result="n"/>'
            '<feColorMatrix in="n" type="matrix" values="0 0 0 0 0.28  0 0 0 0 0.15  0 0 0 0 0.05  2.6 0 0 0 -1.0" result="m"/>'
            '<feComposite in="m" in2="SourceGraphic" operator="atop" result="c"/>'
            '<feMerge><feMergeNode in="SourceGraphic"/><feMergeNode in="c"/></feMerge></filter>'
            % (W, H, W, H))
    planks = ["#c8914f", "#bd8646", "#d19a58", "#c28a4a", "#b98044"]
    gap = "#3b2412"
    vert, horiz = [], []   # plank rectangles by grain direction
    # pole lids: horizontal boards
    for y0, y1 in ((0, top), (bot, H)):
        nb = 3
        hgt = (y1 - y0) / nb
        for i in range(nb):
            horiz.append((0, y0 + i * hgt, W, hgt, rng.choice(planks)))
    # faces: vertical boards inside, frame boards horizontal on top/bottom, vertical at the sides
    for f in range(4):
        x0 = f * face
        n = 4
        pw = face / n
        for i in range(n):
            vert.append((x0 + i * pw, top, pw, bot - top, rng.choice(planks)))
    body = []
    body.append('<rect width="%d" height="%d" fill="%s"/>' % (W, H, gap))
    g1 = ['<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s" rx="3"/>' % (x + 2, y + 2, w - 4, h - 4, c)
          for x, y, w, h, c in horiz]
    g2 = ['<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s" rx="3"/>' % (x + 2, y + 2, w - 4, h - 4, c)
          for x, y, w, h, c in vert]
    body.append('<g filter="url(#grainH)">%s</g>' % "".join(g1))
    body.append('<g filter="url(#grainV)">%s</g>' % "".join(g2))
    # shadow inside the frame, then the frame and the diagonal brace
    fr_h, fr_v, brace = [], [], []
    for f in range(4):
        x0 = f * face
        fr_h.append((x0, top, face, frame))
        fr_h.append((x0, bot - frame, face, frame))
        fr_v.append((x0, top + frame, frame, bot - top - 2 * frame))
        fr_v.append((x0 + face - frame, top + frame, frame, bot - top - 2 * frame))
    sh = []
    for f in range(4):
        x0 = f * face
        sh.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="none" stroke="#000" stroke-width="10" opacity="0.35"/>'
                  % (x0 + frame, top + frame, face - 2 * frame, bot - top - 2 * frame))
    body.append('<g>%s</g>' % "".join(sh))
    # braces: a board from the bottom-left inner corner to the top-right inner corner
    for f in range(4):
        x0 = f * face
        ax, ay = x0 + frame, bot - frame
        bx, by = x0 + face - frame, top + frame
        ang = math.atan2(by - ay, bx - ax) / DEG
        ln = math.hypot(bx - ax, by - ay)
        bw = 34
        brace.append('<g transform="translate(%.1f,%.1f) rotate(%.3f)">'
                     '<rect x="-6" y="%.1f" width="%.1f" height="%.1f" fill="#000" opacity="0.35" transform="translate(0,5)"/>'
                     '<rect x="-6" y="%.1f" width="%.1f" height="%.1f" fill="%s" stroke="%s" stroke-width="3"/>'
                     '</g>' % (ax, ay, ang, -bw / 2, ln + 12, bw, -bw / 2, ln + 12, bw, "#b37a3e", gap))
    body.append('<g filter="url(#grainH)">%s</g>' % "".join(brace))
    body.append('<g filter="url(#grainH)">%s</g>' % "".join(
        '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="#a86f36" stroke="%s" stroke-width="4"/>' % (x, y, w, h, gap)
        for x, y, w, h in fr_h))
    body.append('<g filter="url(#grainV)">%s</g>' % "".join(
        '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="#a16832" stroke="%s" stroke-width="4"/>' % (x, y, w, h, gap)
        for x, y, w, h in fr_v))
    # dark edge along the face boundaries (wrap edge included) and nails at the frame corners
    for f in range(5):
        x = f * face
        body.append('<rect x="%.1f" y="%.1f" width="8" height="%.1f" fill="%s"/>' % (x - 4, top, bot - top, gap))
    body.append('<rect x="0" y="%.1f" width="%d" height="6" fill="%s"/>' % (top - 3, W, gap))
    body.append('<rect x="0" y="%.1f" width="%d" height="6" fill="%s"/>' % (bot - 3, W, gap))
    nails = []
    for f in range(4):
        x0 = f * face
        for nx in (x0 + frame / 2, x0 + face - frame / 2):
            for ny in (top + frame / 2, bot - frame / 2):
                nails.append('<circle cx="%.1f" cy="%.1f" r="4" fill="#3a342e"/><circle cx="%.1f" cy="%.1f" r="1.6" fill="#8d867c"/>'
                             % (nx, ny, nx - 1, ny - 1))
    body.append("".join(nails))
    write("balls/crate.svg", svg("\n".join(body), defs))


# ---------------------------------------------------------------- platforms (tileable 512 x 512)
P = 512


def plat(name, body, defs=""):
    write("platforms/%s.svg" % name, svg(body, defs, P, P))


def platforms():
    # grey: brushed metal over faint concrete blotches
    bd, bb = noise_layer("brush", "0.0039 0.5", 2, 4, "0 0 0 0 0.2  0 0 0 0 0.2  0 0 0 0 0.22  1.2 0 0 0 -0.45", P, P, True)
    cd, cb = noise_layer("conc", "0.0117", 4, 9, "0 0 0 0 0.3  0 0 0 0 0.3  0 0 0 0 0.3  0.55 0 0 0 -0.24", P, P, True)
    plat("grey", '<rect width="512" height="512" fill="#d3d5d8"/>' + cb + bb, bd + cd)

    # red: rubber floor tiles with raised studs
    studs = []
    for i in range(8):
        for j in range(8):
            cx, cy = 32 + 64 * i, 32 + 64 * j
            studs.append('<circle cx="%d" cy="%d" r="13" fill="#8c1c1c" opacity="0.45" transform="translate(2,3)"/>'
                         '<circle cx="%d" cy="%d" r="13" fill="#ee6a60"/>'
                         '<circle cx="%d" cy="%d" r="7" fill="#f7938a" opacity="0.8"/>' % (cx, cy, cx, cy, cx - 3, cy - 3))
    grid = "".join('<rect x="%d" y="0" width="3" height="512" fill="#a82a26" opacity="0.5"/>'
                   '<rect x="0" y="%d" width="512" height="3" fill="#a82a26" opacity="0.5"/>' % (k * 128 - 1, k * 128 - 1)
                   for k in range(5))
    defs, nb = grain("n", "0.0234", 3, 12, 0.06, P, P, True)
    plat("red", '<rect width="512" height="512" fill="#dc4a42"/>%s%s%s' % (nb, grid, "".join(studs)), defs)

    # black & white checkerboard
    sq = "".join('<rect x="%d" y="%d" width="64" height="64" fill="#2a2a2a"/>' % (64 * i, 64 * j)
                 for i in range(8) for j in range(8) if (i + j) % 2)
    defs, nb = grain("n", "0.0234", 3, 13, 0.03, P, P, True)
    plat("black_white", '<rect width="512" height="512" fill="#f2f2f2"/>%s%s' % (sq, nb), defs)

    # pink dots: offset rows of white dots
    dots = []
    for j in range(8):
        for i in range(8):
            cx = 64 * i + (32 if j % 2 else 0) + 32
            cy = 64 * j + 32
            for dx in (-512, 0, 512):
                if -30 < cx + dx < 542:
                    dots.append('<circle cx="%d" cy="%d" r="19" fill="#ffffff"/>' % (cx + dx, cy))
    plat("pink_dots", '<rect width="512" height="512" fill="#f59ac0"/>%s' % "".join(dots))

    # diagonal stripes at 45 degrees, 8 pairs per tile (period 64 px along x)
    st = []
    for k in range(-9, 18):
        x = k * 64
        st.append('<polygon points="%d,0 %d,0 %d,512 %d,512" fill="#8e8e8e"/>' % (x, x + 32, x + 32 - 512, x - 512))
    plat("stripes", '<rect width="512" height="512" fill="#f4f4f4"/>%s' % "".join(st))

    # colorful: confetti patches on white
    rng = random.Random(5)
    cols = ["#ff4d4d", "#ffb020", "#ffe14d", "#3ad16b", "#29b6f6", "#5c6cff", "#c45cff", "#ff5cb8"]
    shapes = []
    for _ in range(105):
        cx, cy = rng.uniform(0, 512), rng.uniform(0, 512)
        c = rng.choice(cols)
        kind = rng.random()
        rot = rng.uniform(0, 180)
        s = rng.uniform(14, 34)
        if kind < 0.4:
            shape = '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="4" fill="%s"/>' % (-s, -s * 0.4, 2 * s, s * 0.8, c)
        elif kind < 0.7:
            shape = '<circle r="%.1f" fill="%s"/>' % (s * 0.6, c)
        else:
            shape = '<polygon points="0,%.1f %.1f,%.1f %.1f,%.1f" fill="%s"/>' % (-s, s * 0.9, s * 0.6, -s * 0.9, s * 0.6, c)
        for dx in (-512, 0, 512):
            for dy in (-512, 0, 512):
                x, y = cx + dx, cy + dy
                if -40 < x < 552 and -40 < y < 552:
                    shapes.append('<g transform="translate(%.1f,%.1f) rotate(%.1f)">%s</g>' % (x, y, rot, shape))
    plat("colorful", '<rect width="512" height="512" fill="#fbfbfb"/>%s' % "".join(shapes))


def main():
    ball_plain("grey", "#8c8f93", "#878a8e", "#82858a", 1, (2600, ["#5d6064", "#b4b7bb", "#6f7276"], 1.2, 2.6, 0.55), 0.05)
    ball_plain("blue", "#1e6fe6", "#1a64d6", "#1859c4", 2, None, 0.035)
    ball_plain("yellow", "#ffd21f", "#ffcc12", "#f5bf0a", 3, None, 0.035)
    ball_plain("green", "#2fbf4a", "#2ab545", "#25a63e", 4, None, 0.035)
    ball_billiard("billiard9", "9", "#f5c000", "#8a6a00", True)
    ball_billiard("billiard3", "3", "#d4151c", "#6d0a0d", False)
    ball_basketball()
    ball_football()
    ball_force_field()
    ball_black_white()
    ball_rainbow()
    ball_crate()
    platforms()


if __name__ == "__main__":
    main()
