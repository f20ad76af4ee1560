"""A small anti-aliased painter for the engine's generated images, on the standard library alone.

Shapes are polygons (circles and curves are flattened into them) filled by a scanline rasteriser
with exact horizontal coverage and SUB sub-scanlines per pixel row, under the non-zero winding rule,
so a polygon given clockwise cuts a hole into one given counter-clockwise. Colours are straight
(r, g, b, a) tuples of floats 0..1 or callables of the pixel centre (x + 0.5, y + 0.5) giving one.
A canvas keeps premultiplied floats; PNGs are written with zlib and per-row filters.

Two ways to save: save() writes the canvas as drawn (alpha-blended art), save_light() writes a
canvas of emitted light for additive drawing: each pixel's colour as it stands and an alpha equal
to its brightest channel, so unlit texels are transparent and the alpha test passes wherever the
texel adds light. Every opaque pure black pixel is written as (1, 1, 1): the engine loads images
with the colour key 0xFF000000, which would make it transparent.
"""
import math
import os
import random
import struct
import zlib

SUB = 5  # sub-scanlines per pixel row


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def smooth(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0)) if e1 != e0 else (1.0 if x >= e1 else 0.0)
    return t * t * (3 - 2 * t)


def rgb(hex_colour, a=1.0):
    """(r, g, b, a) floats from 0xRRGGBB."""
    return (((hex_colour >> 16) & 255) / 255.0, ((hex_colour >> 8) & 255) / 255.0,
            (hex_colour & 255) / 255.0, a)


def shade(c, k):
    """A colour with its r, g, b scaled by k (k > 1 brightens, clamped)."""
    return (clamp(c[0] * k), clamp(c[1] * k), clamp(c[2] * k), c[3])


def tint(c, towards, t):
    return mix(c[:3], towards[:3], t) + (c[3],)


# ---------------------------------------------------------------- geometry


def area(poly):
    s = 0.0
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        s += x0 * y1 - x1 * y0
    return s / 2


def solid(poly):
    """The polygon in the winding that fills (positive area in y-down screen terms)."""
    return poly if area(poly) >= 0 else poly[::-1]


def hole(poly):
    return poly[::-1] if area(poly) >= 0 else poly


def segments_for(r):
    return max(12, min(720, int(2 * math.pi * max(r, 1.0) / 1.2)))


def ellipse(cx, cy, rx, ry, rot=0.0, n=None):
    n = n or segments_for(max(rx, ry))
    c, s = math.cos(rot), math.sin(rot)
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * c - y * s, cy + x * s + y * c))
    return solid(pts)


def circle(cx, cy, r):
    return ellipse(cx, cy, r, r)


def arc_points(cx, cy, rx, ry, a0, a1, n=None, rot=0.0):
    """Points along an elliptic arc from angle a0 to a1 (radians, y down)."""
    n = n or max(4, int(abs(a1 - a0) / (2 * math.pi) * segments_for(max(rx, ry))))
    c, s = math.cos(rot), math.sin(rot)
    out = []
    for i in range(n + 1):
        t = a0 + (a1 - a0) * i / n
        x, y = rx * math.cos(t), ry * math.sin(t)
        out.append((cx + x * c - y * s, cy + x * s + y * c))
    return out


def rect(l, t, r, b):
    return solid([(l, t), (r, t), (r, b), (l, b)])


def rounded_rect(l, t, r, b, rad):
    rad = min(rad, (r - l) / 2, (b - t) / 2)
    pts = []
    for (cx, cy, a0) in ((r - rad, t + rad, -math.pi / 2), (r - rad, b - rad, 0.0),
                         (l + rad, b - rad, math.pi / 2), (l + rad, t + rad, math.pi)):
        pts += arc_points(cx, cy, rad, rad, a0, a0 + math.pi / 2, n=8)
    return solid(pts)


def star(cx, cy, r_out, r_in, points, rot=-math.pi / 2, round_k=0.0):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        t = rot + math.pi * i / points
        pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    return solid(pts)


def regular(cx, cy, r, sides, rot=-math.pi / 2):
    return solid([(cx + r * math.cos(rot + 2 * math.pi * i / sides),
                   cy + r * math.sin(rot + 2 * math.pi * i / sides)) for i in range(sides)])


def bezier(p0, p1, p2, p3, n=16):
    out = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return out


def smooth_closed(points, n=8):
    """A closed Catmull-Rom curve through the points, flattened."""
    out = []
    m = len(points)
    for i in range(m):
        p0, p1, p2, p3 = points[i - 1], points[i], points[(i + 1) % m], points[(i + 2) % m]
        for k in range(n):
            t = k / n
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t +
                                    (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2 +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(2)))
    return solid(out)


def smooth_open(points, n=8):
    out = []
    m = len(points)
    for i in range(m - 1):
        p0 = points[max(0, i - 1)]
        p1, p2 = points[i], points[i + 1]
        p3 = points[min(m - 1, i + 2)]
        for k in range(n):
            t = k / n
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t +
                                    (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2 +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(2)))
    out.append(points[-1])
    return out


def transform(poly, dx=0.0, dy=0.0, sx=1.0, sy=1.0, rot=0.0, ox=0.0, oy=0.0):
    """Scale and rotate about (ox, oy), then move by (dx, dy)."""
    c, s = math.cos(rot), math.sin(rot)
    out = []
    for (x, y) in poly:
        x, y = (x - ox) * sx, (y - oy) * sy
        out.append((ox + dx + x * c - y * s, oy + dy + x * s + y * c))
    return out if (sx * sy) > 0 else out[::-1]


def mirror_x(poly, axis):
    return [(2 * axis - x, y) for (x, y) in poly][::-1]


def stroke(points, width, closed=False, caps=True):
    """A polyline as a list of solid polygons (segment quads and round joints)."""
    polys = []
    h = width / 2.0
    pts = list(points) + ([points[0]] if closed else [])
    for i in range(len(pts) - 1):
        (x0, y0), (x1, y1) = pts[i], pts[i + 1]
        dx, dy = x1 - x0, y1 - y0
        d = math.hypot(dx, dy)
        if d < 1e-9:
            continue
        nx, ny = -dy / d * h, dx / d * h
        polys.append(solid([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]))
    joints = pts[1:-1] if not closed else pts[:-1]
    if caps and not closed:
        joints = [pts[0]] + joints + [pts[-1]]
    for (x, y) in joints:
        polys.append(ellipse(x, y, h, h, n=max(8, segments_for(h) // 2)))
    return polys


# ---------------------------------------------------------------- rasterising


def coverage(polys, w, h, clip=None):
    """Yields (y, x0, values) rows of coverage 0..1 for polygons clipped to a w x h canvas (and
    to the clip rectangle (l, t, r, b) when one is given)."""
    edges = []
    minx, miny, maxx, maxy = 1e18, 1e18, -1e18, -1e18
    for poly in polys:
        n = len(poly)
        for i in range(n):
            x0, y0 = poly[i]
            x1, y1 = poly[(i + 1) % n]
            minx, maxx = min(minx, x0), max(maxx, x0)
            miny, maxy = min(miny, y0), max(maxy, y0)
            if y0 == y1:
                continue
            if y0 < y1:
                edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), 1))
            else:
                edges.append((y1, y0, x1, (x0 - x1) / (y0 - y1), -1))
    if not edges:
        return
    cl, ct, cr, cb = clip if clip else (0, 0, w, h)
    bx0 = max(0, cl, int(math.floor(minx)))
    bx1 = min(w, cr, int(math.ceil(maxx)) + 1)
    by0 = max(0, ct, int(math.floor(miny)))
    by1 = min(h, cb, int(math.ceil(maxy)) + 1)
    if bx0 >= bx1 or by0 >= by1:
        return
    edges.sort()
    bw = bx1 - bx0
    step = 1.0 / SUB
    ei = 0
    active = []
    for py in range(by0, by1):
        row_top, row_bot = py, py + 1
        while ei < len(edges) and edges[ei][0] < row_bot:
            active.append(edges[ei])
            ei += 1
        active = [e for e in active if e[1] > row_top]
        if not active:
            continue
        acc = [0.0] * (bw + 2)
        touched = False
        for k in range(SUB):
            sy = py + (k + 0.5) * step
            xs = []
            for (ya, yb, xa, slope, d) in active:
                if ya <= sy < yb:
                    xs.append((xa + (sy - ya) * slope, d))
            if len(xs) < 2:
                continue
            xs.sort()
            wind = 0
            for j in range(len(xs) - 1):
                wind += xs[j][1]
                if wind == 0:
                    continue
                xa = xs[j][0] - bx0
                xb = xs[j + 1][0] - bx0
                if xb <= 0 or xa >= bw:
                    continue
                xa = max(xa, 0.0)
                xb = min(xb, float(bw))
                if xb <= xa:
                    continue
                touched = True
                ia, ib = int(xa), int(xb)
                if ia == ib:
                    acc[ia] += (xb - xa) * step
                else:
                    acc[ia] += (ia + 1 - xa) * step
                    for q in range(ia + 1, ib):
                        acc[q] += step
                    if ib < bw:
                        acc[ib] += (xb - ib) * step
        if touched:
            yield py, bx0, acc[:bw]


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        a = fill[3]
        self.r = [fill[0] * a] * (w * h)
        self.g = [fill[1] * a] * (w * h)
        self.b = [fill[2] * a] * (w * h)
        self.a = [a] * (w * h)
        self.clip = None  # (l, t, r, b): drawing stays inside it while set

    def bounds(self, l, t, r, b):
        cl, ct, cr, cb = self.clip if self.clip else (0, 0, self.w, self.h)
        return max(0, cl, l), max(0, ct, t), min(self.w, cr, r), min(self.h, cb, b)

    # -- compositing one pixel (premultiplied); k is the coverage
    def put(self, i, c, k, mode):
        if mode == 'over':
            sa = c[3] * k
            inv = 1 - sa
            self.r[i] = c[0] * sa + self.r[i] * inv
            self.g[i] = c[1] * sa + self.g[i] * inv
            self.b[i] = c[2] * sa + self.b[i] * inv
            self.a[i] = sa + self.a[i] * inv
        elif mode == 'add':
            sa = c[3] * k
            self.r[i] += c[0] * sa
            self.g[i] += c[1] * sa
            self.b[i] += c[2] * sa
            self.a[i] = min(1.0, self.a[i] + sa)
        elif mode == 'atop':  # paint only where the canvas already has alpha
            sa = c[3] * k * self.a[i]
            inv = 1 - c[3] * k
            da = self.a[i]
            self.r[i] = c[0] * sa + self.r[i] * inv
            self.g[i] = c[1] * sa + self.g[i] * inv
            self.b[i] = c[2] * sa + self.b[i] * inv
            self.a[i] = da
        elif mode == 'erase':
            f = 1 - c[3] * k
            self.r[i] *= f
            self.g[i] *= f
            self.b[i] *= f
            self.a[i] *= f
        elif mode == 'max':  # emitted light: keep the brighter of the two
            sa = c[3] * k
            self.r[i] = max(self.r[i], c[0] * sa)
            self.g[i] = max(self.g[i], c[1] * sa)
            self.b[i] = max(self.b[i], c[2] * sa)
            self.a[i] = max(self.a[i], sa)

    def fill(self, polys, colour, mode='over'):
        if isinstance(polys, tuple) or (polys and isinstance(polys[0], tuple)):
            polys = [polys]
        const = not callable(colour)
        w = self.w
        for (py, x0, row) in coverage(polys, self.w, self.h, self.clip):
            base = py * w + x0
            cy = py + 0.5
            for j, k in enumerate(row):
                if k <= 1e-4:
                    continue
                if k > 1.0:
                    k = 1.0
                c = colour if const else colour(x0 + j + 0.5, cy)
                if c is None:
                    continue
                self.put(base + j, c, k, mode)

    def paint_rect(self, l, t, r, b, colour, mode='over'):
        """Every pixel of the integer rectangle [l, r) x [t, b) with a colour function."""
        const = not callable(colour)
        l, t, r, b = self.bounds(l, t, r, b)
        for y in range(t, b):
            for x in range(l, r):
                c = colour if const else colour(x + 0.5, y + 0.5)
                if c is not None and c[3] > 0:
                    self.put(y * self.w + x, c, 1.0, mode)

    def glow(self, cx, cy, radius, colour, power=2.0, mode='add', core=0.0):
        """A radial light: intensity (1 - d / radius) ** power, flat inside core * radius."""
        l, t, r, b = self.bounds(int(cx - radius) - 1, int(cy - radius) - 1,
                                 int(cx + radius) + 2, int(cy + radius) + 2)
        for y in range(t, b):
            dy = y + 0.5 - cy
            for x in range(l, r):
                d = math.hypot(x + 0.5 - cx, dy) / radius
                if d >= 1:
                    continue
                k = 1.0 if d <= core else (1 - (d - core) / (1 - core)) ** power
                self.put(y * self.w + x, colour, k, mode)

    def get(self, x, y):
        i = y * self.w + x
        a = self.a[i]
        if a <= 1e-6:
            return (0.0, 0.0, 0.0, 0.0)
        return (self.r[i] / a, self.g[i] / a, self.b[i] / a, a)

    def blit(self, src, dx, dy, mode='over', alpha=1.0):
        for y in range(src.h):
            ty = y + dy
            if not 0 <= ty < self.h:
                continue
            for x in range(src.w):
                tx = x + dx
                if not 0 <= tx < self.w:
                    continue
                i = y * src.w + x
                a = src.a[i]
                if a <= 0 and mode != 'add':
                    continue
                j = ty * self.w + tx
                if mode == 'add':
                    self.r[j] += src.r[i] * alpha
                    self.g[j] += src.g[i] * alpha
                    self.b[j] += src.b[i] * alpha
                    self.a[j] = min(1.0, self.a[j] + a * alpha)
                else:
                    k = a * alpha
                    inv = 1 - k
                    self.r[j] = src.r[i] * alpha + self.r[j] * inv
                    self.g[j] = src.g[i] * alpha + self.g[j] * inv
                    self.b[j] = src.b[i] * alpha + self.b[j] * inv
                    self.a[j] = k + self.a[j] * inv

    def copy(self):
        c = Canvas(1, 1)
        c.w, c.h = self.w, self.h
        c.r, c.g, c.b, c.a = self.r[:], self.g[:], self.b[:], self.a[:]
        return c

    def blurred(self, radius, passes=3, wrap=False):
        """A copy blurred by repeated box filters (about a Gaussian of the radius)."""
        out = self.copy()
        if radius < 1:
            return out
        for ch in ('r', 'g', 'b', 'a'):
            data = getattr(out, ch)
            for _ in range(passes):
                data = _box(data, self.w, self.h, radius, True, wrap)
                data = _box(data, self.w, self.h, radius, False, wrap)
            setattr(out, ch, data)
        return out

    def outline_glow(self, radius, colour, strength=1.0):
        """Light around the canvas's shapes (its alpha blurred), added under them."""
        soft = self.blurred(radius)
        for i in range(self.w * self.h):
            k = min(1.0, soft.a[i] * strength) * (1 - self.a[i])
            if k > 0:
                sa = colour[3] * k
                self.r[i] = self.r[i] + colour[0] * sa
                self.g[i] = self.g[i] + colour[1] * sa
                self.b[i] = self.b[i] + colour[2] * sa
                self.a[i] = self.a[i] + sa

    # -- output
    MODES = {'art': 0, 'light': 1, 'soft': 2}

    def rows(self, default='art', regions=()):
        """Rows of RGBA bytes. 'art' stores the straight colour; 'light' the emitted colour as it
        stands with the alpha of its brightest channel; 'soft' the straight colour darkened by
        the square root of its alpha, so that faint edges add little light when the cell is
        drawn additively (as the bullet cells are by lasers and fading bullets)."""
        mode = bytearray([self.MODES[default]]) * (self.w * self.h)
        for (l, t, r, b), m in regions:
            v = self.MODES[m]
            for y in range(max(0, t), min(self.h, b)):
                for x in range(max(0, l), min(self.w, r)):
                    mode[y * self.w + x] = v
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                i = y * self.w + x
                a = self.a[i]
                m = mode[i]
                if m == 1:
                    r, g, b = clamp(self.r[i]), clamp(self.g[i]), clamp(self.b[i])
                    a = max(r, g, b)
                elif a > 1e-6:
                    r, g, b = clamp(self.r[i] / a), clamp(self.g[i] / a), clamp(self.b[i] / a)
                    if m == 2 and a < 1:
                        k = math.sqrt(clamp(a))
                        r, g, b = r * k, g * k, b * k
                else:
                    r = g = b = 0.0
                A = int(round(clamp(a) * 255))
                R, G, B = int(round(r * 255)), int(round(g * 255)), int(round(b * 255))
                if A == 0:
                    R = G = B = 0
                elif A == 255 and R == 0 and G == 0 and B == 0:
                    R = G = B = 1
                row += bytes((R, G, B, A))
            yield bytes(row)

    def save(self, path, default='art', regions=()):
        write_png(path, self.w, self.h, list(self.rows(default, regions)))

    def save_light(self, path):
        self.save(path, 'light')


def _box(data, w, h, r, horizontal, wrap):
    out = [0.0] * (w * h)
    n = 2 * r + 1
    if horizontal:
        for y in range(h):
            base = y * w
            row = data[base:base + w]
            if wrap:
                ext = row[-r:] + row + row[:r] if r <= w else [row[(i - r) % w] for i in range(w + 2 * r)]
            else:
                ext = [0.0] * r + row + [0.0] * r
            s = sum(ext[0:n])
            for x in range(w):
                out[base + x] = s / n
                s += ext[x + n] - ext[x] if x + n < len(ext) else -ext[x]
    else:
        for x in range(w):
            col = data[x::w]
            if wrap:
                ext = [col[(i - r) % h] for i in range(h + 2 * r)]
            else:
                ext = [0.0] * r + col + [0.0] * r
            s = sum(ext[0:n])
            for y in range(h):
                out[y * w + x] = s / n
                s += ext[y + n] - ext[y] if y + n < len(ext) else -ext[y]
    return out


# ---------------------------------------------------------------- PNG


def write_png(path, w, h, rows):
    bpp = 4
    raw = bytearray()
    prev = bytes(w * bpp)
    for row in rows:
        best, best_cost = None, None
        for ftype in (0, 1, 2, 4):
            f = _filter(ftype, row, prev, bpp)
            cost = sum(v if v < 128 else 256 - v for v in f)
            if best_cost is None or cost < best_cost:
                best, best_cost = (ftype, f), cost
        raw.append(best[0])
        raw += best[1]
        prev = row

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b'\x89PNG\r\n\x1a\n' +
           chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
           chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(png)
    os.replace(tmp, path)


def _filter(ftype, row, prev, bpp):
    if ftype == 0:
        return row
    out = bytearray(len(row))
    if ftype == 1:
        for i in range(len(row)):
            out[i] = (row[i] - (row[i - bpp] if i >= bpp else 0)) & 255
    elif ftype == 2:
        for i in range(len(row)):
            out[i] = (row[i] - prev[i]) & 255
    elif ftype == 4:
        for i in range(len(row)):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
            out[i] = (row[i] - pred) & 255
    return out


# ---------------------------------------------------------------- noise


class Noise:
    """Smooth value noise on a lattice that wraps every `period` cells (tileable)."""

    def __init__(self, seed, period=16):
        rnd = random.Random(seed)
        self.p = period
        self.v = [rnd.random() for _ in range(period * period)]

    def at(self, x, y):
        p = self.p
        xi, yi = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - xi, y - yi
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        v = self.v
        a = v[(yi % p) * p + xi % p]
        b = v[(yi % p) * p + (xi + 1) % p]
        c = v[((yi + 1) % p) * p + xi % p]
        d = v[((yi + 1) % p) * p + (xi + 1) % p]
        return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy

    def fractal(self, x, y, octaves=4):
        """x, y in lattice cells of the first octave; tileable when the period is a power of 2."""
        s, amp, tot = 0.0, 1.0, 0.0
        for o in range(octaves):
            f = 1 << o
            s += amp * self.at(x * f, y * f)
            tot += amp
            amp *= 0.5
        return s / tot


# ---------------------------------------------------------------- stroke font

# Capital letters, digits and a few signs as strokes on a 4 x 6 grid (x right, y down). Curved
# strokes are written as ('arc', cx, cy, rx, ry, from degrees, to degrees).
GLYPHS = {
    'A': [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]],
    'B': [[(0, 0), (0, 6), (2.6, 6)], [(0, 0), (2.4, 0)], [(0, 3), (2.6, 3)],
          [('arc', 2.4, 1.5, 1.5, 1.5, -90, 90)], [('arc', 2.6, 4.5, 1.5, 1.5, -90, 90)]],
    'C': [[('arc', 2.2, 3, 2.2, 3, 50, 310)]],
    'D': [[(0, 0), (0, 6), (1.5, 6)], [(0, 0), (1.5, 0)], [('arc', 1.5, 3, 2.5, 3, -90, 90)]],
    'E': [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    'F': [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    'G': [[('arc', 2.2, 3, 2.2, 3, 45, 320)], [(4.2, 3.3), (2.4, 3.3)], [(4.2, 3.3), (4.2, 5.2)]],
    'H': [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    'I': [[(2, 0), (2, 6)], [(0.8, 0), (3.2, 0)], [(0.8, 6), (3.2, 6)]],
    'J': [[(3.5, 0), (3.5, 4.2)], [('arc', 1.9, 4.2, 1.6, 1.8, 0, 180)]],
    'K': [[(0, 0), (0, 6)], [(4, 0), (0, 3.6)], [(1.3, 2.6), (4, 6)]],
    'L': [[(0, 0), (0, 6), (4, 6)]],
    'M': [[(0, 6), (0, 0), (2, 4), (4, 0), (4, 6)]],
    'N': [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    'O': [[('arc', 2, 3, 2.1, 3, 0, 360)]],
    'P': [[(0, 6), (0, 0), (2.4, 0)], [(0, 3.2), (2.4, 3.2)], [('arc', 2.4, 1.6, 1.6, 1.6, -90, 90)]],
    'Q': [[('arc', 2, 3, 2.1, 3, 0, 360)], [(2.4, 4.2), (4.2, 6.4)]],
    'R': [[(0, 6), (0, 0), (2.4, 0)], [(0, 3.2), (2.4, 3.2)], [('arc', 2.4, 1.6, 1.6, 1.6, -90, 90)],
          [(2.2, 3.2), (4, 6)]],
    'S': [[('arc', 2, 1.5, 1.9, 1.5, -25, -270)], [('arc', 2, 4.5, 2.05, 1.5, -90, 155)]],
    'T': [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    'U': [[(0, 0), (0, 4)], [(4, 0), (4, 4)], [('arc', 2, 4, 2, 2, 0, 180)]],
    'V': [[(0, 0), (2, 6), (4, 0)]],
    'W': [[(0, 0), (1, 6), (2, 2.2), (3, 6), (4, 0)]],
    'X': [[(0, 0), (4, 6)], [(4, 0), (0, 6)]],
    'Y': [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    'Z': [[(0, 0), (4, 0), (0, 6), (4, 6)]],
    '0': [[('arc', 2, 3, 2, 3, 0, 360)]],
    '1': [[(1, 1), (2.2, 0), (2.2, 6)], [(1, 6), (3.4, 6)]],
    '2': [[('arc', 2, 1.8, 1.9, 1.8, 180, 360)], [('arc', 2, 1.8, 1.9, 1.8, 0, 50)], [(3.2, 3.2), (0, 6), (4, 6)]],
    '3': [[('arc', 2, 1.5, 1.8, 1.5, 200, 450)], [('arc', 2, 4.5, 2, 1.5, -90, 160)]],
    '4': [[(3, 6), (3, 0), (0, 4.2), (4.2, 4.2)]],
    '5': [[(3.8, 0), (0.4, 0), (0.2, 2.6)], [('arc', 2, 4.2, 2, 1.8, -120, 150)]],
    '6': [[('arc', 2, 4.2, 1.9, 1.8, 0, 360)], [('arc', 3.4, 3.6, 3.4, 3.6, 180, 260)]],
    '7': [[(0, 0), (4, 0), (1.5, 6)]],
    '8': [[('arc', 2, 1.5, 1.7, 1.5, 0, 360)], [('arc', 2, 4.5, 2, 1.5, 0, 360)]],
    '9': [[('arc', 2, 1.8, 1.9, 1.8, 0, 360)], [(3.9, 1.8), (3.9, 4.0)], [('arc', 2, 4.0, 1.9, 2.0, 0, 140)]],
    '-': [[(0.6, 3), (3.4, 3)]],
    '.': [[(2, 5.9), (2, 6)]],
    '!': [[(2, 0), (2, 4.2)], [(2, 5.9), (2, 6)]],
    ' ': [],
}


def glyph_strokes(ch, x, y, size, slant=0.0):
    """Polylines of one character, its grid cell scaled to a height of size, top-left at (x, y)."""
    k = size / 6.0
    out = []
    for st in GLYPHS.get(ch, []):
        pts = []
        for p in st:
            if p[0] == 'arc':
                _, cx, cy, rx, ry, a0, a1 = p
                n = max(6, int(abs(a1 - a0) / 12))
                for i in range(n + 1):
                    t = math.radians(a0 + (a1 - a0) * i / n)
                    pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
            else:
                pts.append(p)
        out.append([(x + (px + slant * (6 - py)) * k, y + py * k) for (px, py) in pts])
    return out


def text_strokes(text, x, y, size, spacing=1.6, slant=0.0):
    """Polylines of a line of text and its width."""
    k = size / 6.0
    out = []
    cx = x
    for ch in text:
        out += glyph_strokes(ch, cx, y, size, slant)
        cx += (4 + spacing) * k if ch != ' ' else 3 * k
    return out, cx - x - spacing * k


def text_polys(text, x, y, size, weight, spacing=1.6, slant=0.0):
    strokes, width = text_strokes(text, x, y, size, spacing, slant)
    polys = []
    for s in strokes:
        polys += stroke(s, weight)
    return polys, width
