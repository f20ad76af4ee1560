#!/usr/bin/env python3
"""Composes one made-up play frame from the generated images, for looking at them together:
`compose.py out.png`. The frame, a spell background, the boss with bullets of every shape, a laser,
the player with its options and shots, items and the status digits, each drawn from the cells
the game reads, with the blend the game uses (alpha or additive) and the colour key applied.
Not part of the build; nothing here is packed.
"""
import math
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', 'data')
sys.path.insert(0, os.path.join(DATA, 'img'))
from qv_paint import write_png  # noqa: E402
from make_game_img import COLUMNS, SHAPES  # noqa: E402


def read_png(path):
    data = open(path, 'rb').read()
    pos, idat, w, h = 8, b'', 0, 0
    while pos < len(data):
        n, = struct.unpack('>I', data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            w, h = struct.unpack('>II', body[:8])
        elif kind == b'IDAT':
            idat += body
    raw = zlib.decompress(idat)
    stride, prev, i, px = w * 4, bytearray(w * 4), 0, []
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for x in range(w):
            r, g, b_, al = line[4 * x:4 * x + 4]
            if (r, g, b_, al) == (0, 0, 0, 255):  # the colour key
                r = g = b_ = al = 0
            px.append((r / 255.0, g / 255.0, b_ / 255.0, al / 255.0))
        prev = line
    return w, h, px


class Tex:
    cache = {}

    def __init__(self, rel):
        self.w, self.h, self.px = read_png(os.path.join(DATA, rel))

    @classmethod
    def get(cls, rel):
        if rel not in cls.cache:
            cls.cache[rel] = Tex(rel)
        return cls.cache[rel]

    def sample(self, u, v):
        """Bilinear, wrapping like the device's texture addressing."""
        x, y = u - 0.5, v - 0.5
        x0, y0 = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - x0, y - y0
        out = [0.0, 0.0, 0.0, 0.0]
        for (dx, dy, k) in ((0, 0, (1 - fx) * (1 - fy)), (1, 0, fx * (1 - fy)), (0, 1, (1 - fx) * fy), (1, 1, fx * fy)):
            p = self.px[((y0 + dy) % self.h) * self.w + (x0 + dx) % self.w]
            for i in range(4):
                out[i] += p[i] * k
        return out


class Screen:
    def __init__(self):
        self.px = [[0.0, 0.0, 0.0] for _ in range(640 * 480)]
        self.clip = (0, 0, 640, 480)

    def blend(self, x, y, c, mode):
        l, t, r, b = self.clip
        if not (l <= x < r and t <= y < b) or c[3] <= 0:
            return
        d = self.px[y * 640 + x]
        if mode == 'add':
            for i in range(3):
                d[i] = min(1.0, d[i] + c[i])
        else:
            for i in range(3):
                d[i] = d[i] * (1 - c[3]) + c[i] * c[3]

    def sprite(self, tex, rect, cx, cy, scale=1.0, angle=0.0, colour=(1, 1, 1, 1), mode='alpha', quad=None):
        """A source rectangle drawn centred at (cx, cy), scaled and turned (degrees); quad is an
        explicit (left, top, right, bottom) rectangle around the centre instead of the source's."""
        l, t, r, b = rect
        ql, qt, qr, qb = quad if quad else (-((r - l) // 2), -((b - t) // 2), (r - l) // 2, (b - t) // 2)
        a = math.radians(angle)
        ca, sa = math.cos(a), math.sin(a)
        ext = max(abs(ql), abs(qr), abs(qt), abs(qb)) * scale * 1.5 + 2
        for y in range(int(cy - ext), int(cy + ext) + 1):
            for x in range(int(cx - ext), int(cx + ext) + 1):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                qx, qy = (dx * ca + dy * sa) / scale, (-dx * sa + dy * ca) / scale
                fu, fv = (qx - ql) / (qr - ql), (qy - qt) / (qb - qt)
                if not (0 <= fu < 1 and 0 <= fv < 1):
                    continue
                s = tex.sample(l + fu * (r - l), t + fv * (b - t))
                if mode == 'add':
                    if s[3] <= 0:
                        continue
                    self.blend(x, y, (s[0] * colour[0], s[1] * colour[1], s[2] * colour[2], 1.0), 'add')
                else:
                    self.blend(x, y, (s[0] * colour[0], s[1] * colour[1], s[2] * colour[2], s[3] * colour[3]), 'alpha')

    def rect(self, tex, src, dst, colour=(1, 1, 1, 1), mode='alpha'):
        sl, st, sr, sb = src
        dl, dt, dr, db = dst
        for y in range(dt, db):
            for x in range(dl, dr):
                u = sl + (x + 0.5 - dl) / (dr - dl) * (sr - sl)
                v = st + (y + 0.5 - dt) / (db - dt) * (sb - st)
                s = tex.sample(u, v)
                c = (s[0] * colour[0], s[1] * colour[1], s[2] * colour[2], s[3] * colour[3])
                self.blend(x, y, c, mode)

    def save(self, path):
        rows = [bytes(b for p in self.px[y * 640:(y + 1) * 640] for b in
                      (int(p[0] * 255), int(p[1] * 255), int(p[2] * 255), 255)) for y in range(480)]
        write_png(path, 640, 480, rows)


def main(path):
    sc = Screen()
    field = (32, 16, 416, 464)
    sc.clip = field
    bg1, bg2 = Tex.get('img/BackGroundDefault01.png'), Tex.get('img/BackGroundDefault02.png')
    sc.sprite(bg1, (0, 40, 255, 295), 224, 240, 2.0)
    sc.sprite(bg2, (60, 10, 315, 265), 224, 240, 2.0, mode='add', colour=(1, 1, 1, 1))
    shot = Tex.get('img/Shot.png')
    system = Tex.get('img/System.png')
    boss = Tex.get('img/Boss_Frost.png')
    bx, by = 224, 130
    sc.sprite(system, (1, 384, 127, 511), bx, by, 1.2, 30, (0.38, 0.38, 0.38, 1), 'add')
    sc.sprite(boss, (0, 0, 64, 80), bx, by)
    # A laser from the left, the RED shape-01 cell stretched additively.
    sc.sprite(shot, (1, 1, 20, 20), 120, 160, 1.0, 270 + 60, (1, 1, 1, 1), 'add', quad=(-8, 300, 8, 0))
    sc.sprite(shot, (3, 224, 32, 253), 120, 160, 2.0, 0, (0.5, 0.12, 0.12, 1), 'add')
    # Rings of bullets: every shape, in its colours.
    shapes = [k for k in SHAPES if k != '03']
    for ring, shape in enumerate(shapes):
        n = 14
        rad = 60 + ring * 20
        for j in range(n):
            a = 2 * math.pi * (j + 0.5 * ring) / n + ring * 0.2
            x, y = bx + rad * math.cos(a), by + rad * math.sin(a) * 0.9
            if not (40 < x < 408 and 20 < y < 380):
                continue
            col = (j + ring) % 8
            sc.sprite(shot, SHAPES[shape][col], x, y, 1.0, math.degrees(a) + 90)
    for j, col in enumerate(range(8)):
        sc.sprite(shot, SHAPES['03'][col], 70 + j * 44, 330, 1.0, 0, (1, 1, 1, 1), 'add')
    # The player, its options and its shots.
    player = Tex.get('img/STG_Player01.png')
    px, py = 224, 420
    for k in range(6):
        for dx in (-10, 10):
            sc.sprite(shot, (2, 2, 19, 19), px + dx, py - 40 - k * 36, 1.5, 0, (0.25, 0.25, 0.25, 1), 'add')
    sc.sprite(player, (1, 1, 47, 48), px, py)
    sc.sprite(system, (4, 91, 10, 97), px, py, 1.0, 0, (1, 1, 1, 0.75))
    for ox in (-20, 20):
        sc.sprite(player, (2, 162, 17, 177), px + ox, py - 8, 1.0, 40, (1, 1, 1, 1), 'add')
    item = Tex.get('img/Item.png')
    for j, r in enumerate(((1, 1, 16, 16), (20, 1, 35, 16), (1, 20, 16, 35), (20, 20, 35, 35))):
        sc.sprite(item, r, 330 + 18 * j, 400)
    # Effects: an explosion and a few sparks.
    eff = Tex.get('img/Effect.png')
    sc.sprite(eff, (1, 1, 63, 63), 320, 240, 1.6, 20, (0.8, 0.8, 0.8, 1), 'add')
    for j in range(5):
        sc.sprite(eff, (1, 64, 14, 85), 250 + 6 * j, 395 - 4 * j, 0.5, 30 * j - 60, (0.5, 0.5, 0.5, 1), 'add')
    # The boss's life bar.
    sc.rect(system, (1, 1, 127, 11), (104, 24, 374, 28), (1, 1, 1, 0.75))
    # The frame around the field and the status digits.
    sc.clip = (0, 0, 640, 480)
    frame = Tex.get('img/STG_Frame.png')
    for r in ((0, 0, 640, 16), (0, 16, 32, 464), (416, 16, 640, 464), (0, 464, 640, 480)):
        sc.rect(frame, r, r)
    font = Tex.get('img/Font.png')
    for (y, value, digits) in ((58, 1234560, 10), (84, 321, 1), (110, 45, 4)):
        text = str(value).rjust(digits, '0')
        for k, ch in enumerate(text):
            d = int(ch)
            sc.rect(font, (36 * d, 0, 36 * d + 35, 31), (506 + k * 12, y, 506 + (k + 1) * 12, y + 24))
    for i in range(3):
        sc.sprite(player, (1, 1, 47, 47), 524 + 18 * i, 192, 0.5, 0, (1, 1, 1, 0.75))
        sc.sprite(system, (1, 64, 17, 81), 512 + 20 * i, 230)
    sc.sprite(system, (1, 160, 48, 176), bx, 474, 1.0, 0, (1, 1, 1, 0.6))
    sc.save(path)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'composite.png')
