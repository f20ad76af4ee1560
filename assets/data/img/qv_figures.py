"""The game's characters drawn from one description each, at any size: a full figure in front view
(player sprites, previews, the boss's sprite) or its upper body (cut-ins and dialogue portraits).

A figure is laid out in units of about a head's height with its origin at the base of the neck,
y down. Sprites use a chibi warp (bigger head, shorter body) of the same layout, and a lean
shears the body and tilts the head when the figure moves sideways.
"""
import math

from qv_paint import (arc_points, clamp, ellipse, mix, regular, rgb, shade, smooth_closed, smooth_open,
                      solid, star, stroke, tint)

WHITE = (1.0, 1.0, 1.0, 1.0)


class Look:
    def __init__(self, **kw):
        self.__dict__.update(kw)


SORAN = Look(
    name='Soran',
    hair=rgb(0x9CCAF2), hair_dark=rgb(0x4C78B8), hair_light=rgb(0xE2F2FF), hair_long=False,
    eyes=rgb(0x1A9C9A), skin=rgb(0xFCE6D8), skin_dark=rgb(0xE8B8A4),
    coat=rgb(0xF4F0E6), coat_dark=rgb(0xB8B4C8), trim=rgb(0x2A9CA0), skirt=rgb(0x2A8A98),
    skirt_dark=rgb(0x145A6C), legs=rgb(0x2C3450), shoes=rgb(0x7A4A2A),
    scarf=rgb(0xF08A30), scarf_dark=rgb(0xB45414), accent=rgb(0xFFC848),
    line=rgb(0x1E2440), headwear='clip', item=None, cape=False)

TELVIA = Look(
    name='Telvia',
    hair=rgb(0x7A48B0), hair_dark=rgb(0x3C2068), hair_light=rgb(0xC8A4F0), hair_long=True,
    eyes=rgb(0xE0A828), skin=rgb(0xFBE4DA), skin_dark=rgb(0xE4B4A6),
    coat=rgb(0x8A2450), coat_dark=rgb(0x4C1030), trim=rgb(0xF0C050), skirt=rgb(0x5A1638),
    skirt_dark=rgb(0x300820), legs=rgb(0x221828), shoes=rgb(0x2A1A24),
    scarf=None, scarf_dark=None, accent=rgb(0xFFD868),
    line=rgb(0x24102A), headwear='circlet', item='staff', cape=True, cape_colour=rgb(0x2A1450),
    cape_dark=rgb(0x140828))

FROST = Look(  # the sample game's boss
    name='Frost',
    hair=rgb(0xE6ECFA), hair_dark=rgb(0x8C96BC), hair_light=rgb(0xFFFFFF), hair_long=True,
    eyes=rgb(0xD02848), skin=rgb(0xF6E8EA), skin_dark=rgb(0xD8BCC8),
    coat=rgb(0x1E2856), coat_dark=rgb(0x0E1230), trim=rgb(0x9CDCFF), skirt=rgb(0x283470),
    skirt_dark=rgb(0x10163A), legs=rgb(0xDCE4F4), shoes=rgb(0x5A6C9C),
    scarf=None, scarf_dark=None, accent=rgb(0xB8ECFF),
    line=rgb(0x0C1028), headwear='crown', item=None, cape=True, cape_colour=rgb(0x7CC0F0),
    cape_dark=rgb(0x2C5C9C))


class Pen:
    """Maps layout units to canvas pixels with the figure's warp, lean and mirror."""

    def __init__(self, cv, x, y, scale, chibi=False, lean=0.0, line_px=None):
        self.cv, self.x, self.y, self.s = cv, x, y, scale
        self.chibi, self.lean = chibi, lean
        self.line_px = line_px if line_px is not None else max(0.8, scale * 0.028)

    def map(self, p, head=False):
        x, y = p
        if self.chibi:
            if head or y < 0:
                x, y = x * 1.22, y * 1.22 + 0.06
            else:
                x, y = x * 0.8, y * 0.44
        if head:
            a = -self.lean * 0.2
            cy = -0.55 * (1.22 if self.chibi else 1.0)
            dx, dy = x, y - cy
            x, y = dx * math.cos(a) - dy * math.sin(a), cy + dx * math.sin(a) + dy * math.cos(a)
            x += self.lean * 0.08
        elif y > 0:
            x += -self.lean * 0.3 * y
        return (self.x + x * self.s, self.y + y * self.s)

    def poly(self, pts, head=False):
        return solid([self.map(p, head) for p in pts])

    def part(self, pts, colour, head=False, outline=True, closed=True, width=None):
        """A filled shape with a line drawn round it first."""
        poly = self.poly(pts, head)
        if outline:
            for s in stroke(poly, (width or self.line_px) * 2, closed=True):
                self.cv.fill(s, self.line_colour)
        self.cv.fill(poly, colour)
        return poly

    def line(self, pts, width_units, colour, head=False):
        mapped = [self.map(p, head) for p in pts]
        for s in stroke(mapped, max(0.6, width_units * self.s)):
            self.cv.fill(s, colour)


def shaded(top_colour, bottom_colour, y0, y1, pen, light_x=-0.3):
    """A fill that darkens downwards and away from the light (upper left)."""
    _, py0 = pen.map((0, y0))
    _, py1 = pen.map((0, y1))
    cx = pen.x + light_x * pen.s

    def f(x, y):
        t = clamp((y - py0) / max(1.0, py1 - py0))
        c = mix(top_colour, bottom_colour, t)
        side = clamp((x - cx) / (pen.s * 1.6)) * 0.18
        return (c[0] * (1 - side), c[1] * (1 - side), c[2] * (1 - side), c[3])
    return f


def head_gradient(look, pen):
    cx, cy = pen.map((-0.12, -0.75), True)

    def f(x, y):
        t = clamp(math.hypot(x - cx, y - cy) / (pen.s * 0.8))
        return mix(look.skin, look.skin_dark, t ** 2.2)
    return f


def hair_gradient(look, pen, y0=-1.2, y1=1.6):
    _, py0 = pen.map((0, y0), True)
    _, py1 = pen.map((0, y1))

    def f(x, y):
        t = clamp((y - py0) / max(1.0, py1 - py0))
        return mix(look.hair, look.hair_dark, t ** 0.9)
    return f


def draw_figure(cv, look, x, y, scale, chibi=False, lean=0.0, bust=False, expression='calm', line_px=None):
    """The whole figure; (x, y) is the base of the neck in pixels, scale pixels per unit."""
    pen = Pen(cv, x, y, scale, chibi, lean, line_px)
    pen.line_colour = look.line
    L = look
    # -- behind the body: cape, long hair
    if L.cape:
        cape = [(-0.5, 0.15), (0.5, 0.15), (0.95, 2.4), (0.7, 3.5), (0.3, 3.3), (0.0, 3.6), (-0.3, 3.3),
                (-0.7, 3.5), (-0.95, 2.4)]
        pen.part(smooth_closed(cape, 6), shaded(L.cape_colour, L.cape_dark, 0.0, 3.5, pen))
    if L.hair_long:
        back = [(-0.62, -0.8), (-0.66, 0.2), (-0.8, 1.4), (-0.72, 2.3), (-0.4, 2.1), (0.0, 2.35), (0.4, 2.1),
                (0.72, 2.3), (0.8, 1.4), (0.66, 0.2), (0.62, -0.8), (0.0, -1.2)]
        pen.part(smooth_closed(back, 6), hair_gradient(L, pen, -1.2, 2.3), head=False)
    else:
        back = [(-0.6, -0.75), (-0.6, -0.1), (-0.4, 0.08), (0.0, 0.12), (0.4, 0.08), (0.6, -0.1), (0.6, -0.75),
                (0.0, -1.2)]
        pen.part(smooth_closed(back, 6), hair_gradient(L, pen), head=True)
    # -- legs and shoes
    if not bust:
        for s in (-1, 1):
            leg = [(s * 0.04, 2.0), (s * 0.29, 2.0), (s * 0.25, 3.1), (s * 0.19, 3.95), (s * 0.08, 3.95),
                   (s * 0.06, 3.1)]
            pen.part(leg, shaded(L.legs, shade(L.legs, 0.7), 2.0, 3.95, pen))
            pen.part(ellipse(s * 0.14, 4.02, 0.14, 0.12, n=24), L.shoes)
    # -- skirt / coat tails
    skirt = [(-0.3, 1.45), (0.3, 1.45), (0.62, 2.4), (0.78, 3.0), (0.45, 2.92), (0.18, 3.05), (-0.12, 2.92),
             (-0.45, 3.05), (-0.78, 3.0), (-0.62, 2.4)]
    pen.part(smooth_closed(skirt, 5), shaded(L.skirt, L.skirt_dark, 1.45, 3.05, pen))
    pen.line([(-0.74, 2.92), (-0.45, 2.97), (-0.12, 2.86), (0.18, 2.98), (0.45, 2.86), (0.74, 2.92)], 0.035, L.trim)
    # -- torso
    torso = [(-0.44, 0.22), (-0.12, 0.12), (0.12, 0.12), (0.44, 0.22), (0.4, 0.62), (0.3, 1.2), (0.34, 1.6),
             (-0.34, 1.6), (-0.3, 1.2), (-0.4, 0.62)]
    pen.part(smooth_closed(torso, 4), shaded(L.coat, L.coat_dark, 0.1, 1.6, pen))
    pen.line([(0.0, 0.2), (0.0, 1.55)], 0.03, L.trim)
    pen.part([(-0.34, 1.36), (0.34, 1.36), (0.35, 1.56), (-0.35, 1.56)], L.trim, outline=True)
    pen.part(regular(0.0, 1.46, 0.09, 4, rot=0), L.accent)
    # collar
    pen.part([(-0.26, 0.14), (0.0, 0.42), (0.26, 0.14), (0.14, 0.08), (0.0, 0.22), (-0.14, 0.08)], L.trim)
    # -- arms: wide sleeves down to the hands
    for s in (-1, 1):
        sleeve = [(s * 0.36, 0.2), (s * 0.52, 0.3), (s * 0.72, 1.0), (s * 0.86, 1.5), (s * 0.52, 1.58),
                  (s * 0.42, 1.0), (s * 0.36, 0.6)]
        pen.part(smooth_closed(sleeve, 4), shaded(L.coat, L.coat_dark, 0.2, 1.6, pen))
        pen.line([(s * 0.84, 1.48), (s * 0.53, 1.56)], 0.05, L.trim)
        pen.part(ellipse(s * 0.68, 1.66, 0.09, 0.1, n=20), L.skin)
    # -- scarf
    if L.scarf:
        pen.part(smooth_closed([(-0.3, 0.05), (0.3, 0.05), (0.34, 0.28), (0.0, 0.36), (-0.34, 0.28)], 4), L.scarf)
        tail = [(0.18, 0.22), (0.42, 0.3), (0.9 + lean * 0.3, 0.95), (1.15 + lean * 0.5, 1.45),
                (0.9 + lean * 0.3, 1.35), (0.55, 0.8), (0.12, 0.34)]
        pen.part(smooth_closed(tail, 4), shaded(L.scarf, L.scarf_dark, 0.2, 1.45, pen))
    # -- staff
    if L.item == 'staff' and not bust:
        pen.line([(0.72, -0.9), (0.64, 3.9)], 0.06, shade(L.accent, 0.6))
        moon = [p for p in arc_points(0.72, -1.12, 0.3, 0.3, math.radians(40), math.radians(320), n=24)]
        moon += arc_points(0.82, -1.12, 0.24, 0.24, math.radians(300), math.radians(60), n=20)
        pen.part(moon, L.accent)
        pen.part(ellipse(0.72, -0.86, 0.07, 0.07, n=16), rgb(0xE02858))
    # -- neck and head
    pen.part([(-0.1, -0.2), (0.1, -0.2), (0.1, 0.16), (-0.1, 0.16)], L.skin_dark, head=False, outline=False)
    face = [(-0.44, -0.78), (-0.45, -0.48), (-0.36, -0.2), (-0.14, -0.04), (0.0, -0.01), (0.14, -0.04),
            (0.36, -0.2), (0.45, -0.48), (0.44, -0.78), (0.3, -1.02), (0.0, -1.1), (-0.3, -1.02)]
    pen.part(smooth_closed(face, 6), head_gradient(L, pen), head=True)
    draw_face(pen, L, expression)
    draw_bangs(pen, L)
    draw_headwear(pen, L)
    return pen


def draw_face(pen, L, expression):
    small = pen.s * (1.22 if pen.chibi else 1.0) < 24
    for s in (-1, 1):
        ex, ey = s * 0.19, -0.44
        if small:
            pen.part(ellipse(ex, ey, 0.08, 0.12, n=16), shade(L.eyes, 0.6), head=True, outline=False)
            continue
        pen.part(ellipse(ex, ey, 0.115, 0.15, n=28), WHITE, head=True, outline=False)
        pen.part(ellipse(ex, ey + 0.01, 0.085, 0.125, n=28), iris_fill(pen, L, ex, ey), head=True, outline=False)
        pen.part(ellipse(ex, ey + 0.02, 0.04, 0.06, n=16), shade(L.eyes, 0.35), head=True, outline=False)
        pen.part(ellipse(ex - s * 0.03, ey - 0.05, 0.03, 0.03, n=12), WHITE, head=True, outline=False)
        lid = [(ex - 0.14, ey - 0.08), (ex - 0.06, ey - 0.155), (ex + 0.06, ey - 0.155), (ex + 0.14, ey - 0.08)]
        pen.line(smooth_open(lid, 4), 0.035, L.line, head=True)
        drop = 0.06 if expression == 'stern' else 0.0
        brow = [(ex + s * 0.12, ey - 0.27), (ex, ey - 0.285 + drop * 0.4), (ex - s * 0.11, ey - 0.25 + drop)]
        pen.line(brow, 0.02, shade(L.hair_dark, 0.8), head=True)
        pen.part(ellipse(s * 0.28, -0.28, 0.07, 0.035, n=12), (0.95, 0.55, 0.55, 0.35), head=True, outline=False)
    if not small:
        if expression == 'smile':
            pen.line(arc_points(0, -0.2, 0.06, 0.035, 0.2, math.pi - 0.2, n=8), 0.018, shade(L.skin_dark, 0.55),
                     head=True)
        else:
            pen.line([(-0.04, -0.17), (0.04, -0.17)], 0.018, shade(L.skin_dark, 0.55), head=True)


def iris_fill(pen, L, ex, ey):
    _, top = pen.map((ex, ey - 0.12), True)
    _, bot = pen.map((ex, ey + 0.13), True)

    def f(x, y):
        t = clamp((y - top) / max(1.0, bot - top))
        return mix(shade(L.eyes, 0.55), tint(L.eyes, WHITE, 0.35), t)
    return f


def draw_bangs(pen, L):
    # The fringe: an arc over the head and pointed strands down to the brows.
    top = arc_points(0.0, -0.66, 0.56, 0.52, math.radians(195), math.radians(345), n=24)
    tips = []
    xs = [0.5, 0.36, 0.22, 0.08, -0.06, -0.2, -0.34, -0.5]
    for i, x in enumerate(xs):
        tips.append((x, -0.56 if i % 2 == 0 else -0.74))
        if i < len(xs) - 1:
            tips.append(((x + xs[i + 1]) / 2, -0.86))
    pen.part(top + tips, hair_gradient(L, pen, -1.2, -0.5), head=True)
    for s in (-1, 1):
        lock = [(s * 0.44, -0.8), (s * 0.54, -0.5), (s * 0.52, -0.1), (s * 0.46, 0.12), (s * 0.4, -0.2),
                (s * 0.4, -0.62)]
        pen.part(smooth_closed(lock, 4), hair_gradient(L, pen, -1.0, 0.2), head=True)
    shine = arc_points(-0.05, -0.8, 0.36, 0.18, math.radians(200), math.radians(320), n=12)
    pen.line(shine, 0.04, L.hair_light[:3] + (0.8,), head=True)


def draw_headwear(pen, L):
    if L.headwear == 'clip':
        # A feather clip over the right ear.
        feather = [(0.38, -1.02), (0.62, -1.3), (0.8, -1.32), (0.66, -1.14), (0.5, -0.92)]
        pen.part(smooth_closed(feather, 4), L.scarf, head=True)
        pen.part(ellipse(0.42, -0.94, 0.07, 0.07, n=16), L.accent, head=True)
    elif L.headwear == 'circlet':
        band = arc_points(0.0, -0.66, 0.5, 0.34, math.radians(200), math.radians(340), n=20)
        pen.line(band, 0.05, L.accent, head=True)
        pen.part(regular(0.0, -0.99, 0.08, 4, rot=0), rgb(0xE02858), head=True)
    elif L.headwear == 'crown':
        for s in (-1, 1):
            horn = [(s * 0.22, -1.02), (s * 0.42, -1.5), (s * 0.5, -1.38), (s * 0.36, -0.98)]
            pen.part(horn, L.accent, head=True)
            spike = [(s * 0.08, -1.08), (s * 0.16, -1.34), (s * 0.24, -1.06)]
            pen.part(spike, tint(L.accent, WHITE, 0.5), head=True)
        pen.part(regular(0.0, -1.12, 0.1, 4, rot=0), L.trim, head=True)


def draw_wings(cv, x, y, scale, colour, up):
    """Thin insect wings behind a small figure (the fairies)."""
    for s in (-1, 1):
        a = -0.6 if up else -0.1
        for k, (rx, ry, dy) in enumerate(((0.95, 0.42, -0.1), (0.7, 0.3, 0.45))):
            w = ellipse(x + s * (0.7 * scale), y + (dy + (0.0 if up else 0.15)) * scale, rx * scale, ry * scale,
                        rot=s * (a if k == 0 else -a * 0.6))
            cv.fill(w, colour[:3] + (0.55,))
            for st in stroke(w, max(0.6, scale * 0.06), closed=True):
                cv.fill(st, tint(colour, WHITE, 0.6)[:3] + (0.8,))


def fairy_look(base):
    return Look(
        name='Fairy', hair=base, hair_dark=shade(base, 0.5), hair_light=tint(base, WHITE, 0.6), hair_long=False,
        eyes=shade(base, 0.5), skin=rgb(0xFCE8DC), skin_dark=rgb(0xE8BCA8),
        coat=tint(base, WHITE, 0.7), coat_dark=tint(base, WHITE, 0.3), trim=shade(base, 0.8),
        skirt=base, skirt_dark=shade(base, 0.55), legs=rgb(0xF0F0F4), shoes=shade(base, 0.45),
        scarf=None, scarf_dark=None, accent=rgb(0xFFE890), line=shade(base, 0.25), headwear=None,
        item=None, cape=False)


def aura(cv, x, y, radius, colour):
    cv.glow(x, y, radius, colour, power=2.0, mode='over')


def fade(cv, k_at):
    """Multiplies every pixel's opacity by k_at(x, y) (0..1)."""
    for y in range(cv.h):
        for x in range(cv.w):
            k = k_at(x + 0.5, y + 0.5)
            if k < 1:
                i = y * cv.w + x
                cv.r[i] *= k
                cv.g[i] *= k
                cv.b[i] *= k
                cv.a[i] *= k


def sparkle(cv, x, y, r, colour):
    cv.fill(star(x, y, r, r * 0.18, 4, rot=0), colour)
