#!/usr/bin/env python3
"""Draws the pictures of the sample player script into the game folder's player/sample (run
once; the output is committed; this script stays out of the game folder), each loaded with the colour key 0xFF000000 (no opaque pure black).

sample.png 128x64; cells, (left, top)-(right, bottom) with the right and bottom edges outside
the cell:
  (0,0)-(32,48)    the craft (DrawGraphic, alpha blending)
  (32,0)-(40,24)   the needle shot (sample_shot.txt id 1, additive)
  (40,0)-(56,16)   the orb shot (sample_shot.txt id 2, alpha blending)
  (56,0)-(80,24)   the life icon (SetPlayerLifeImage)
  (80,0)-(112,32)  the spell card's rising star (an effect object, additive)
  (80,32)-(112,64) the spell card's ring around the craft (an effect object, additive)

sample_cutin.png 160x240: the craft large, the spell card's cut-in picture.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'data', 'img'))
from qv_paint import Canvas, circle, clamp, hole, mix, rgb, solid, star  # noqa: E402

OUT = os.path.join(HERE, '..', 'game', 'player', 'sample')
WHITE = (1.0, 1.0, 1.0, 1.0)


def radial(cx, cy, radius, inner, outer):
    """A colour running from `inner` at (cx, cy) to `outer` at `radius` and beyond."""
    def f(x, y):
        return mix(inner, outer, clamp(math.hypot(x - cx, y - cy) / radius))
    return f


def craft(cv, ox, oy, sx, k=1.0):
    """A small swept-wing craft pointing up, in a cell 32 wide and 48 high at (ox, oy), or k
    times as large."""
    def at(points):
        return solid([(ox + k * x, oy + k * y) for x, y in points])
    body = at([(16, 3), (21, 20), (30, 36), (20, 33), (18, 44), (14, 44), (12, 33), (2, 36),
               (11, 20)])
    cv.fill(body, rgb(0x203050))
    inner = at([(16, 6), (19.5, 21), (27, 34), (19, 31), (17, 42), (15, 42), (13, 31), (5, 34),
                (12.5, 21)])
    cv.fill(inner, radial(ox + k * 14, oy + k * 16, 28 * sx * k, rgb(0xBFE4FF), rgb(0x3A78D0)))
    cv.fill(circle(ox + k * 16, oy + k * 18, 3.2 * k),
            radial(ox + k * 15, oy + k * 17, 3 * k, WHITE, rgb(0x60D0FF)))


def make_sample():
    cv = Canvas(128, 64)
    craft(cv, 0, 0, 1.0)
    # The needle: a thin warm streak (drawn additively).
    cv.fill(solid([(36, 1), (38.5, 6), (38, 23), (34, 23), (33.5, 6)]),
            radial(36, 8, 14, rgb(0xFFF0C0), rgb(0xD06018)))
    # The orb: a cyan ball with a bright core.
    cv.fill(circle(48, 8, 7.2), rgb(0x0C3848))
    cv.fill(circle(48, 8, 6.2), radial(46.5, 6.5, 7, rgb(0xE0FFFF), rgb(0x20B0D0)))
    # The life icon: a star in a ring.
    cv.fill(circle(68, 12, 11), rgb(0x183060))
    cv.fill(circle(68, 12, 9.6), radial(66, 10, 10, rgb(0xA0D0FF), rgb(0x3060C0)))
    cv.fill(star(68, 12.6, 7.0, 3.0, 5, rot=-math.pi / 2), WHITE)
    # The rising star: a warm five-pointed star in a soft glow.
    cv.glow(96, 16, 15, rgb(0xFFD870, 0.6), power=2.0, mode='add')
    cv.fill(star(96, 16.8, 11.0, 4.6, 5, rot=-math.pi / 2),
            radial(96, 16, 11, rgb(0xFFFFF0), rgb(0xF0A030)))
    # The ring: a thin pale blue circle with a faint inner light.
    cv.fill([circle(96, 48, 15), hole(circle(96, 48, 12.5))],
            radial(96, 48, 15, rgb(0xE8F6FF), rgb(0x70B8FF)))
    cv.glow(96, 48, 14, rgb(0x4080FF, 0.25), power=1.5, mode='add')
    cv.save(os.path.join(OUT, 'sample.png'))


def make_cutin():
    cv = Canvas(160, 240)
    cv.glow(80, 110, 78, rgb(0x3060C0, 0.55), power=1.6, mode='add')
    craft(cv, 80 - 16 * 4.4, 110 - 24 * 4.4, 1.0, k=4.4)
    cv.save(os.path.join(OUT, 'sample_cutin.png'))


if __name__ == '__main__':
    make_sample()
    make_cutin()
