#!/usr/bin/env python3
"""Draws the engine's window icon into this folder (run once; the output is committed): a
32 x 32 RGBA PNG of a small ship rising through a spray of bullets on a dark disc, written with
zlib alone.
"""
import math
import os
import struct
import zlib

OUT = os.path.dirname(os.path.abspath(__file__))
SIZE = 32


def png(pixels, w, h):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(bytes(max(0, min(255, int(round(v)))) for v in pixels[y * w + x]))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def coverage(inside, x, y, n=4):
    """The share of the pixel (x, y) that `inside` covers, sampled n x n times."""
    hits = 0
    for j in range(n):
        for i in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def over(dst, colour, a):
    """Paints colour (r, g, b) with coverage a over dst (r, g, b, alpha)."""
    if a <= 0:
        return dst
    out_a = a + dst[3] / 255 * (1 - a)
    rgb = [(colour[k] * a + dst[k] * dst[3] / 255 * (1 - a)) / out_a for k in range(3)]
    return rgb + [out_a * 255]


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def main():
    px = [[0, 0, 0, 0] for _ in range(SIZE * SIZE)]
    layers = [
        (disc(16, 16, 15.5), lambda x, y: (24, 28 + y * 1.5, 72 + y * 2)),
        (disc(16, 16, 14.5), lambda x, y: (10, 12 + y, 40 + y * 2.5)),
    ]
    # A fan of bullets from the top, red with white cores.
    for k in range(5):
        ang = math.radians(35 + 27.5 * k)
        bx, by = 16 + math.cos(ang) * 12, 1 + math.sin(ang) * 7
        layers.append((disc(bx, by, 2.2), lambda x, y: (255, 64, 96)))
        layers.append((disc(bx, by, 1.0), lambda x, y: (255, 240, 240)))
    # The ship: a white arrowhead with a cyan core and an orange flame.
    layers.append((triangle((16, 25), (13.5, 30.5), (18.5, 30.5)), lambda x, y: (255, 160, 48)))
    layers.append((triangle((16, 11), (8.5, 27), (23.5, 27)), lambda x, y: (236, 244, 255)))
    layers.append((triangle((16, 17), (13, 25), (19, 25)), lambda x, y: (64, 200, 255)))
    for y in range(SIZE):
        for x in range(SIZE):
            p = px[y * SIZE + x]
            for inside, colour in layers:
                p = over(p, colour(x, y), coverage(inside, x, y))
            px[y * SIZE + x] = p
    with open(os.path.join(OUT, 'qv_lar_icon.png'), 'wb') as f:
        f.write(png(px, SIZE, SIZE))


if __name__ == '__main__':
    main()
