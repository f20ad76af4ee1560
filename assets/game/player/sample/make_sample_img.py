#!/usr/bin/env python3
"""Draws the picture of the sample player script into this folder (run once; the output is
committed): sample.png 128x64, loaded with the colour key 0xFF000000 (no opaque pure black).

Cells, (left, top)-(right, bottom) with the right and bottom edges outside the cell:
  (0,0)-(32,48)    the craft (DrawGraphic, alpha blending)
  (32,0)-(40,24)   the needle shot (sample_shot.txt id 1, additive)
  (40,0)-(56,16)   the orb shot (sample_shot.txt id 2, alpha blending)
  (56,0)-(80,24)   the life icon (SetPlayerLifeImage)
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..',
                                'data', 'img'))
from qv_paint import Canvas, circle, clamp, mix, rgb, solid, star  # noqa: E402

OUT = os.path.dirname(os.path.abspath(__file__))
WHITE = (1.0, 1.0, 1.0, 1.0)


def radial(cx, cy, radius, inner, outer):
    """A colour running from `inner` at (cx, cy) to `outer` at `radius` and beyond."""
    def f(x, y):
        return mix(inner, outer, clamp(math.hypot(x - cx, y - cy) / radius))
    return f


def craft(cv, ox, oy, sx):
    """A small swept-wing craft pointing up, in a cell 32 wide and 48 high at (ox, oy)."""
    body = solid([(ox + 16, oy + 3), (ox + 21, oy + 20), (ox + 30, oy + 36), (ox + 20, oy + 33),
                  (ox + 18, oy + 44), (ox + 14, oy + 44), (ox + 12, oy + 33), (ox + 2, oy + 36),
                  (ox + 11, oy + 20)])
    cv.fill(body, rgb(0x203050))
    inner = solid([(ox + 16, oy + 6), (ox + 19.5, oy + 21), (ox + 27, oy + 34), (ox + 19, oy + 31),
                   (ox + 17, oy + 42), (ox + 15, oy + 42), (ox + 13, oy + 31), (ox + 5, oy + 34),
                   (ox + 12.5, oy + 21)])
    cv.fill(inner, radial(ox + 14, oy + 16, 28 * sx, rgb(0xBFE4FF), rgb(0x3A78D0)))
    cv.fill(circle(ox + 16, oy + 18, 3.2), radial(ox + 15, oy + 17, 3, WHITE, rgb(0x60D0FF)))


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
    cv.save(os.path.join(OUT, 'sample.png'))


if __name__ == '__main__':
    make_sample()
