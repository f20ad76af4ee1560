#!/usr/bin/env python3
"""Draws the engine's own system images into this folder (run once; the outputs are committed):
the digit font, the system sheet with the bars, icons and rings the game draws from it, and the
system text sheet. RGBA PNGs written with zlib alone. (The menu background, img\\Menu01.png, is
drawn by make_game_img.py with the game's other pictures.)
"""
import math
import os
import struct
import zlib

OUT = os.path.dirname(os.path.abspath(__file__))

# 5 x 7 digit shapes, one string per row.
DIGITS = {
    '0': ['01110', '10001', '10011', '10101', '11001', '10001', '01110'],
    '1': ['00100', '01100', '00100', '00100', '00100', '00100', '01110'],
    '2': ['01110', '10001', '00001', '00010', '00100', '01000', '11111'],
    '3': ['11110', '00001', '00001', '01110', '00001', '00001', '11110'],
    '4': ['00010', '00110', '01010', '10010', '11111', '00010', '00010'],
    '5': ['11111', '10000', '11110', '00001', '00001', '10001', '01110'],
    '6': ['00110', '01000', '10000', '11110', '10001', '10001', '01110'],
    '7': ['11111', '00001', '00010', '00100', '01000', '01000', '01000'],
    '8': ['01110', '10001', '10001', '01110', '10001', '10001', '01110'],
    '9': ['01110', '10001', '10001', '01111', '00001', '00010', '01100'],
}
LETTERS = {
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'Y': ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
}

CLEAR = (0, 0, 0, 0)


class Image:
    def __init__(self, w, h, fill=CLEAR):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(c)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def rect(self, l, t, r, b, colour_at):
        for y in range(t, b):
            for x in range(l, r):
                self.set(x, y, colour_at(x, y))

    def save(self, name):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                raw.extend(bytes(max(0, min(255, int(v))) for v in self.get(x, y)))

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data +
                    struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

        png = (b'\x89PNG\r\n\x1a\n' +
               chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0)) +
               chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(png)


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def glyph(img, shape, left, top, sx, sy, top_colour, bottom_colour, outline):
    """A scaled 5 x 7 shape with a vertical gradient and a one-pixel outline."""
    h = len(shape) * sy
    ink = set()
    for row, bits in enumerate(shape):
        for col, bit in enumerate(bits):
            if bit == '1':
                for y in range(sy):
                    for x in range(sx):
                        ink.add((left + col * sx + x, top + row * sy + y))
    for (x, y) in ink:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if (x + dx, y + dy) not in ink:
                    img.set(x + dx, y + dy, outline)
    for (x, y) in ink:
        t = (y - top) / max(1, h - 1)
        img.set(x, y, lerp(top_colour, bottom_colour, t) + (255,))


def font():
    # Digit d in the cell (36 d, 0)-(36 d + 35, 31): drawn white, the caller's colour tints it.
    img = Image(512, 32)
    for d, shape in DIGITS.items():
        glyph(img, shape, 36 * int(d) + 5, 2, 5, 4, (255, 255, 255), (176, 176, 192), (40, 40, 48, 255))
    img.save('Font.png')


def ring(img, cx, cy, radius, width, colour, spokes=0):
    for y in range(int(cy - radius - 2), int(cy + radius + 3)):
        for x in range(int(cx - radius - 2), int(cx + radius + 3)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            a = 0.0
            for r in (radius, radius * 0.72):
                a = max(a, 1.0 - abs(d - r) / width)
            if spokes and d < radius:
                ang = math.atan2(y + 0.5 - cy, x + 0.5 - cx)
                a = max(a, (1.0 - abs(math.sin(ang * spokes / 2)) * d / 3.0) * (d > radius * 0.72))
            if a > 0:
                old = img.get(x, y)
                img.set(x, y, colour[:3] + (max(old[3], int(255 * min(1.0, a))),))


def system_sheet():
    img = Image(256, 512)
    # Life bar (1, 1)-(127, 11): red into white.
    img.rect(1, 1, 127, 11, lambda x, y: lerp((255, 64, 64), (255, 240, 240), (x - 1) / 126) + (255,))
    # Text window and its backing strip (1, 24)-(127, 35): a dark blue panel.
    img.rect(1, 24, 127, 36, lambda x, y: lerp((40, 40, 96), (16, 16, 48), (y - 24) / 11) + (255,))
    # Cut-in and caption bars (1, 38)-(255, 44) and (1, 46)-(255, 52).
    img.rect(1, 38, 255, 44, lambda x, y: (255, 255, 255, 255 - abs(41 - y) * 50))
    img.rect(1, 46, 255, 52, lambda x, y: (255, 224, 160, 255 - abs(49 - y) * 50))
    # Bomb icon (1, 64)-(17, 81): a green star.
    for y in range(64, 81):
        for x in range(1, 17):
            dx, dy = x + 0.5 - 9, y + 0.5 - 72.5
            r = math.hypot(dx, dy)
            k = 5.5 + 2.5 * math.cos(5 * math.atan2(dy, dx))
            if r < k:
                img.set(x, y, (96, 255, 128, 255))
            elif r < k + 1:
                img.set(x, y, (24, 96, 40, 255))
    # Hit marker (4, 91)-(10, 97): a white dot in a red ring.
    for y in range(91, 97):
        for x in range(4, 10):
            r = math.hypot(x + 0.5 - 7, y + 0.5 - 94)
            if r < 1.6:
                img.set(x, y, (255, 255, 255, 255))
            elif r < 3.0:
                img.set(x, y, (255, 48, 48, 255))
    # Boss decoration particle (1, 135)-(22, 156): a soft glow.
    for y in range(135, 156):
        for x in range(1, 22):
            r = math.hypot(x + 0.5 - 11.5, y + 0.5 - 145.5) / 10.5
            if r < 1:
                img.set(x, y, (255, 200, 255, int(255 * (1 - r) ** 1.5)))
    # Boss position marker (1, 160)-(48, 176): a red plate with a pointer.
    img.rect(1, 160, 48, 172, lambda x, y: (224, 32, 48, 255))
    for y in range(172, 176):
        for x in range(20 - (176 - y), 29 + (176 - y)):
            img.set(x, y, (224, 32, 48, 255))
    img.rect(4, 163, 45, 169, lambda x, y: (255, 160, 168, 255))
    # Disabled-row mark (1, 180)-(129, 199): a grey strike band.
    img.rect(1, 180, 129, 199, lambda x, y: (96, 96, 96, 160 if (x + y) % 8 < 4 else 96))
    # Spell-card circle (1, 384)-(127, 511) and ring (128, 384)-(255, 511).
    ring(img, 64, 447.5, 60, 2.5, (160, 200, 255), spokes=12)
    ring(img, 191.5, 447.5, 60, 3.0, (255, 255, 255))
    img.save('System.png')


def system_text():
    img = Image(128, 32)
    for i, ch in enumerate('SYSTEM'):
        glyph(img, LETTERS[ch], 8 + i * 19, 5, 3, 3, (255, 255, 255), (176, 176, 255), (32, 32, 64, 255))
    img.save('SystemText.png')


if __name__ == '__main__':
    font()
    system_sheet()
    system_text()
