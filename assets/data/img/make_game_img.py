#!/usr/bin/env python3
"""Draws the game's own images into this folder (run once; the outputs are committed). RGBA PNGs
written by qv_paint (zlib alone). `make_game_img.py` draws them all, `make_game_img.py Shot Effect`
only those named.

Colour key: every image is loaded with the key 0xFF000000, so opaque art never uses pure black
(qv_paint writes it as (1, 1, 1)). Cells drawn additively are written as emitted light (colour as
it stands, alpha of its brightest channel); cells drawn with alpha blending as straight colour.
Rectangles are (left, top)-(right, bottom) with the right and bottom edges outside the cell.

Table of the images, every rectangle read from them and who reads it
----------------------------------------------------------------------------------------------
img\\Shot.png 512x256 (shot manager: built-in alpha and additive lists; built-in player shots)
  bullet cells, 12 shapes x 8 colours RED GREEN BLUE YELLOW PURPLE AQUA WHITE ORANGE
  (alpha-blended unless fading; shape 03 always additive; lasers stretch the cell additively):
    01 small ball       (1,1)-(20,20) ... (142,1)-(161,20), 19x19, left to right
    02 large ball       (1,64)-(27,90) ... (197,64)-(223,90), 26x26
    03 big glow (light) RED (448,1)-(511,64) GREEN (385,1)-(448,64) BLUE (322,1)-(385,64)
                        YELLOW (448,64)-(511,127) PURPLE (385,64)-(448,127)
                        AQUA (322,64)-(385,127) WHITE (259,1)-(322,64) ORANGE (259,64)-(322,127)
    04 ring             (1,94)-(21,114) (22,94)-(42,114) (44,94)-(64,114) ... (154,94)-(174,114)
    05 tiny dot         (2,161)-(11,170) ... (79,161)-(88,170), 9x9
    11 rice grain       (2,22)-(11,40) (15,22)-(23,40) ... (100,22)-(110,40), 8-10 x 18
    12 kunai            (1,117)-(14,135) ... (112,117)-(125,135), 13x18
    21 star             (1,41)-(20,62) ... (141,41)-(160,62), 19x21
    22 butterfly        RED (477,133)-(510,162) ... ORANGE (239,133)-(272,162), 33x29, right to left
    23 drop             RED (500,200)-(510,218) ... ORANGE (416,200)-(426,218), 10x18, right to left
    31 amulet card      (2,140)-(12,158) ... (100,140)-(110,158), 10x18
    32 scale            RED (494,164)-(509,197) ... ORANGE (375,164)-(390,197), 15x33, right to left
  delay cloud and laser source glow (light): (3,224)-(32,253)
  built-in player shots (light; (2,2)-(19,19) is RED01 itself):
    (15,185)-(23,212) needle, SORAN B option shot
    (54,185)-(71,216) arrow, TELVIA main shot
    (32,185)-(52,205) homing amulet, SORAN A (CSTGShot101/102)
    (162,186)-(190,220) charge shot, SORAN B slow (CSTGShot103)
    (103,186)-(123,236) missile, TELVIA A slow (CSTGShot111)
    (73,185)-(101,218) missile, TELVIA A (CSTGShot112)
    (126,184)-(161,217) beam strip, TELVIA B (CSTGShot121/122, stretched to 10 x 800)
    blasts (44,94)-(64,114) BLUE04 and (22,94)-(42,114) GREEN04, scaled up additively
img\\EnemyChar.png 512x256 (older-language shot scripts without a drawing event draw their graphic
  rectangle from it): the same picture as img\\Shot.png, so a built-in graphic looks the same there.
img\\Effect.png 256x256, all light (effect manager: explosions, sparks, charges, cut-in flash, bombs)
    (1,1)-(63,63) explosion burst        (1,64)-(14,85) graze and hit spark (points up)
    (1,85)-(18,113) converging streak   (64,1)-(127,64) ring flash   (1,128)-(128,255) soft particle
img\\Item.png 128x64 (item manager; items drawn white, the marker tinted by the kind's colour)
    (1,1)-(16,16) extra life   (20,1)-(35,16) bomb   (1,20)-(16,35) point   (20,20)-(35,35) bonus
    (112,1)-(126,11) marker above the play field (white arrow)
img\\STG_Frame.png 640x480, opaque (stage backgrounds draw it in strips around the play field
  (32,16)-(416,464): top (0,0)-(640,16), left (0,16)-(32,464), right (416,16)-(640,464), bottom
  (0,464)-(640,480), the bottom strip alone while a boss lives; the status display and the number
  drawer copy pieces of it under changing values, the system task under the frame rate at
  (560,460)-(640,480); the stage-clear screen draws it whole). A rim around the field, the status
  panel behind the rows at y 58-244 (labels x 434-506, digits from x 506), the name and an
  emblem below it. The field's own area is dark blue (seen only behind the stage-clear shrink).
img\\MagicCircle.png 4096x64, light (the boss's magic circle: a sheet of 64 cells from
  (0,0)-(4092,63), bent into a ring, top row outside, bottom row inside; tinted blue or red):
  ring lines near the top and bottom rows, one rune per 64 texels.
img\\PowerOfSuperNaturalBorder.png 512x64 (enemy cut-ins: bands (1,1)-(384,64) and (1,1)-(448,64)
  scrolled 2 texels a frame with wrap, at a quarter of the picture's alpha): a magenta band with
  "SPELL CARD ATTACK", tiling sideways.
img\\Bomb1A.png 256x256 light, (1,1)-(255,255): a sphere of light (tinted per sphere).
img\\Bomb1B1.png 256x256 light, (1,1)-(255,255): a seal of rings, an eight-pointed star and three
  comets, radius 124, so that its turning shows (grey levels 64 and 128).
img\\Bomb1B2.png 256x256 light, (1,1)-(255,255): a square of light with two inner frames (tinted).
img\\Bomb2A.png 128x128 light, (1,1)-(97,97): a five-pointed star of light (tinted per star).
img\\Bomb2B.png 32x32 light, (1,1)-(31,31): a beam section, stretched to 384 x 800 (tinted).
img\\BackGroundDefault01.png 256x256, opaque, tiles both ways (the default spell-card background,
  255x255 windows at wrapping offsets, scale 2, alpha-blended): violet clouds and a lattice.
img\\BackGroundDefault02.png 256x256 light, tiles both ways (the same, its additive layer):
  drifting haze and stars.
img\\STG_Player01.png (SORAN) and img\\STG_Player11.png (TELVIA) 64x256 (the built-in players):
  body rows (1,1)-(47,48) straight, (1,49)-(47,96) moving left, (1,97)-(47,144) moving right,
  alpha-blended; the life icon (1,1)-(47,47) (the HUD draws it at half size); the option, light,
  (2,162)-(17,177) for SORAN and (1,162)-(16,177) for TELVIA, drawn additively and turning.
img\\CutIn_PlayerChar01.png and img\\CutIn_PlayerChar11.png 256x384 (the player's spell cut-in:
  the whole image (1,1)-(w,h), its bottom at the play field's): each character's upper body.
img\\Select_Player01.png and img\\Select_Player11.png 512x512 (the player select: (1,1)-(511,511)
  centred at (256,256), under the menu text from x 270): the whole figure on the left, fading out
  to the right.
img\\Title.png 640x480, opaque (the title screen, drawn whole; the menu rows stand at x 36-200,
  y 154-334, the description at (48,372), "Now Loading" at (360,440)): the name, a circle, the
  two characters on the right.
img\\Menu01.png 640x480, opaque (the system task loads it; the lists, the player select and the
  replay screens draw it whole at half opacity): a calm night sky and a faint circle.
The sample game's pictures (only its scripts name them):
img\\Boss_Frost.png 256x128: the sample boss, cells (0,0)-(64,80) front, (64,0)-(128,80) moving
  left, (128,0)-(192,80) moving right, (192,0)-(256,80) casting.
img\\Enemy_Fairy.png 256x64: fairies, 32x32 cells, red, blue, green, yellow from x 0; wings up in
  the row at y 0, down in the row at y 32.
img\\CutIn_Frost.png 256x512: the sample boss's cut-in picture, (0,0)-(256,512).
img\\Face_Soran.png, img\\Face_Telvia.png, img\\Face_Frost.png 256x320: dialogue portraits,
  (0,0)-(256,320), each character's upper body, fading out at the bottom.
img\\Preview_Frost.png 192x224, opaque: the script detail's preview, (0,0)-(191,223).
"""
import math
import os
import random
import sys

# Everything in this folder is packed into the engine's archive: no byte-code files beside it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from qv_paint import (Canvas, Noise, arc_points, circle, clamp, ellipse, hole, mix, rect, regular,  # noqa: E402
                      rgb, rounded_rect, shade, smooth, smooth_closed, solid, star, stroke, text_polys,
                      tint, transform)
from qv_figures import FROST, SORAN, TELVIA, draw_figure, draw_wings, fade, fairy_look  # noqa: E402

OUT = os.path.dirname(os.path.abspath(__file__))
WHITE = (1.0, 1.0, 1.0, 1.0)


def out(name):
    return os.path.join(OUT, name)


# ---------------------------------------------------------------- bullets

COLUMNS = ['RED', 'GREEN', 'BLUE', 'YELLOW', 'PURPLE', 'AQUA', 'WHITE', 'ORANGE']
HUE = {'RED': 0xFF2840, 'GREEN': 0x38E048, 'BLUE': 0x3860FF, 'YELLOW': 0xFFD820,
       'PURPLE': 0xB838FF, 'AQUA': 0x28D8FF, 'WHITE': 0xC8CCE0, 'ORANGE': 0xFF8418}

# Source rectangles of the built-in bullet graphics by shape, in column order.
SHAPES = {
    '01': [(1, 1, 20, 20), (21, 1, 40, 20), (41, 1, 60, 20), (61, 1, 80, 20), (81, 1, 100, 20),
           (101, 1, 120, 20), (122, 1, 141, 20), (142, 1, 161, 20)],
    '02': [(1, 64, 27, 90), (29, 64, 55, 90), (57, 64, 83, 90), (85, 64, 111, 90), (113, 64, 139, 90),
           (141, 64, 167, 90), (169, 64, 195, 90), (197, 64, 223, 90)],
    '03': [(448, 1, 511, 64), (385, 1, 448, 64), (322, 1, 385, 64), (448, 64, 511, 127),
           (385, 64, 448, 127), (322, 64, 385, 127), (259, 1, 322, 64), (259, 64, 322, 127)],
    '04': [(1, 94, 21, 114), (22, 94, 42, 114), (44, 94, 64, 114), (66, 94, 86, 114), (88, 94, 108, 114),
           (110, 94, 130, 114), (132, 94, 152, 114), (154, 94, 174, 114)],
    '05': [(2, 161, 11, 170), (13, 161, 22, 170), (24, 161, 33, 170), (35, 161, 44, 170),
           (46, 161, 55, 170), (57, 161, 66, 170), (68, 161, 77, 170), (79, 161, 88, 170)],
    '11': [(2, 22, 11, 40), (15, 22, 23, 40), (30, 22, 39, 40), (44, 22, 53, 40), (58, 22, 67, 40),
           (73, 22, 82, 40), (87, 22, 96, 40), (100, 22, 110, 40)],
    '12': [(1, 117, 14, 135), (16, 117, 29, 135), (32, 117, 45, 135), (48, 117, 61, 135),
           (64, 117, 77, 135), (80, 117, 93, 135), (96, 117, 109, 135), (112, 117, 125, 135)],
    '21': [(1, 41, 20, 62), (21, 41, 40, 62), (41, 41, 60, 62), (61, 41, 80, 62), (81, 41, 100, 62),
           (101, 41, 120, 62), (121, 41, 140, 62), (141, 41, 160, 62)],
    '22': [(477, 133, 510, 162), (443, 133, 476, 162), (409, 133, 442, 162), (375, 133, 408, 162),
           (341, 133, 374, 162), (307, 133, 340, 162), (273, 133, 306, 162), (239, 133, 272, 162)],
    '23': [(500, 200, 510, 218), (488, 200, 498, 218), (476, 200, 486, 218), (464, 200, 474, 218),
           (452, 200, 462, 218), (440, 200, 450, 218), (428, 200, 438, 218), (416, 200, 426, 218)],
    '31': [(2, 140, 12, 158), (16, 140, 26, 158), (30, 140, 40, 158), (44, 140, 54, 158),
           (58, 140, 68, 158), (72, 140, 82, 158), (86, 140, 96, 158), (100, 140, 110, 158)],
    '32': [(494, 164, 509, 197), (477, 164, 492, 197), (460, 164, 475, 197), (443, 164, 458, 197),
           (426, 164, 441, 197), (409, 164, 424, 197), (392, 164, 407, 197), (375, 164, 390, 197)],
}
DELAY_CLOUD = (3, 224, 32, 253)
PLAYER_SHOTS = {
    'needle': (15, 185, 23, 212), 'arrow': (54, 185, 71, 216), 'amulet': (32, 185, 52, 205),
    'charge': (162, 186, 190, 220), 'missile_long': (103, 186, 123, 236),
    'missile': (73, 185, 101, 218), 'beam': (126, 184, 161, 217),
}


class Palette:
    def __init__(self, column):
        h = rgb(HUE[column])
        self.name = column
        self.hue = h
        if column == 'WHITE':
            self.edge = rgb(0x5A6480)
            self.body = rgb(0xC8CCE0)
            self.inner = rgb(0xF0F2FF)
        else:
            self.edge = shade(h, 0.42)
            self.body = h
            self.inner = tint(h, WHITE, 0.55)


def radial(cx, cy, radius, inner, outer, power=1.0):
    def f(x, y):
        t = clamp(math.hypot(x - cx, y - cy) / radius) ** power
        return mix(inner, outer, t)
    return f


def vertical(top, bottom, c_top, c_bottom):
    def f(x, y):
        return mix(c_top, c_bottom, clamp((y - top) / (bottom - top)))
    return f


def layered(cv, make, pal, cx, cy, ks=(1.0, 0.78, 0.42), extent=10.0):
    """Outline, body with a soft inner light, white core: the look of every alpha bullet."""
    cv.fill(make(ks[0]), pal.edge)
    cv.fill(make(ks[1]), radial(cx, cy, extent * ks[1], pal.inner, pal.body, 0.8))
    cv.fill(make(ks[2]), WHITE)


def scaled(poly_unit, cx, cy, sx, sy):
    """A shape given in unit coordinates (-1..1) as a function of a scale factor."""
    def make(k):
        return solid([(cx + x * sx * k, cy + y * sy * k) for (x, y) in poly_unit])
    return make


def unit_circle(n=48):
    return [(math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n)) for i in range(n)]


KUNAI = [(0, -1), (0.95, -0.12), (0.32, 0.12), (0.28, 0.55), (0.7, 1.0), (0, 0.78), (-0.7, 1.0),
         (-0.28, 0.55), (-0.32, 0.12), (-0.95, -0.12)]
SCALE = [(0, -1), (0.55, -0.62), (0.92, 0.02), (0.62, 0.58), (0.2, 1.0), (-0.2, 1.0), (-0.62, 0.58),
         (-0.92, 0.02), (-0.55, -0.62)]


def drop_unit(tip=-1.0, r=0.52):
    """A drop pointing up in unit coordinates: the tip at y = tip, a round bottom of radius r."""
    cyc = 1.0 - r
    d = cyc - tip
    a = math.acos(min(1.0, r / d))
    pts = [(0.0, tip)]
    for p in arc_points(0, cyc, r, r, -math.pi / 2 + a, 3 * math.pi / 2 - a, n=40):
        pts.append((p[0] / r, p[1]))
    return pts


def draw_bullet(cv, shape, box, pal):
    l, t, r, b = box
    cx, cy = (l + r) / 2.0, (t + b) / 2.0
    hw, hh = (r - l) / 2.0 - 0.55, (b - t) / 2.0 - 0.55
    if shape == '01':
        layered(cv, scaled(unit_circle(), cx, cy, hw, hh), pal, cx, cy, (1.0, 0.8, 0.45), hw)
    elif shape == '02':
        make = scaled(unit_circle(64), cx, cy, hw, hh)
        cv.fill(make(1.0), pal.edge)
        cv.fill(make(0.9), radial(cx, cy, hw * 0.9, pal.inner, pal.body, 2.0))
        cv.fill(make(0.66), shade(pal.edge, 1.3))
        cv.fill(make(0.6), radial(cx, cy, hw * 0.6, WHITE, tint(pal.inner, WHITE, 0.4), 2.0))
    elif shape == '04':
        outer = scaled(unit_circle(56), cx, cy, hw, hh)
        cv.fill([outer(1.0), hole(outer(0.5))], pal.edge)
        cv.fill([outer(0.88), hole(outer(0.6))], pal.body)
        cv.fill([outer(0.78), hole(outer(0.68))], WHITE)
        cv.fill(outer(0.5), pal.hue[:3] + (0.3,))
    elif shape == '05':
        layered(cv, scaled(unit_circle(32), cx, cy, hw, hh), pal, cx, cy, (1.0, 0.74, 0.4), hw)
    elif shape == '11':
        layered(cv, scaled(unit_circle(40), cx, cy, hw, hh), pal, cx, cy, (1.0, 0.76, 0.42), hh)
    elif shape == '12':
        make = scaled(KUNAI, cx, cy, hw, hh)
        cv.fill(make(1.0), pal.edge)
        cv.fill(scaled(KUNAI, cx, cy + 0.4, hw * 0.8, hh * 0.84)(1.0), radial(cx, cy, hh, pal.inner, pal.body))
        cv.fill(scaled(KUNAI, cx, cy + 0.2, hw * 0.34, hh * 0.52)(1.0), WHITE)
    elif shape == '21':
        def make(k):
            return star(cx, cy + 0.6, hw * 1.04 * k, hw * 0.46 * k, 5)
        layered(cv, make, pal, cx, cy, (1.0, 0.78, 0.4), hw)
    elif shape == '22':
        def wings(k, body_k=1.0):
            polys = []
            for s in (-1, 1):
                polys.append(ellipse(cx + s * 7.4, cy - 3.2, 8.6 * k, 6.4 * k, rot=s * 0.55))
                polys.append(ellipse(cx + s * 5.6, cy + 6.6, 5.6 * k, 4.6 * k, rot=-s * 0.5))
            polys.append(ellipse(cx, cy + 0.5, 2.4 * body_k, 11.5 * body_k))
            return polys
        cv.fill(wings(1.0), pal.edge)
        cv.fill(wings(0.8, 0.0), radial(cx, cy, 15, pal.inner, pal.body, 0.7))
        for s in (-1, 1):
            cv.fill(ellipse(cx + s * 8.4, cy - 3.8, 3.0, 2.2, rot=s * 0.55), tint(pal.inner, WHITE, 0.6))
        cv.fill(ellipse(cx, cy + 0.5, 1.6, 10.2), WHITE)
    elif shape == '23':
        layered(cv, scaled(drop_unit(), cx, cy, hw, hh), pal, cx, cy + hh * 0.4, (1.0, 0.74, 0.42), hw)
    elif shape == '31':
        cv.fill(rounded_rect(l + 0.5, t + 0.5, r - 0.5, b - 0.5, 1.6), pal.edge)
        cv.fill(rounded_rect(l + 1.5, t + 1.5, r - 1.5, b - 1.5, 1.0), pal.body)
        cv.fill(rect(l + 2.6, t + 2.8, r - 2.6, b - 2.8), tint(pal.inner, WHITE, 0.5))
        cv.fill(regular(cx, cy, 2.3, 4, rot=0), pal.body)
        cv.fill(rect(l + 2.6, t + 4.0, r - 2.6, t + 5.0), pal.body)
        cv.fill(rect(l + 2.6, b - 5.0, r - 2.6, b - 4.0), pal.body)
    elif shape == '32':
        make = scaled(SCALE, cx, cy, hw, hh)
        cv.fill(make(1.0), pal.edge)
        cv.fill(make(0.8), radial(cx, cy, hh * 0.8, pal.inner, pal.body, 0.7))
        cv.fill(scaled(SCALE, cx, cy, hw * 0.28, hh * 0.72)(1.0), WHITE)


def draw_big_glow(cv, box, pal):
    """Shape 03: a large orb of light (always drawn additively)."""
    l, t, r, b = box
    cx, cy = (l + r) / 2.0, (t + b) / 2.0
    rad = (r - l) / 2.0 - 0.5
    hue = pal.hue if pal.name != 'WHITE' else rgb(0xB0B8FF)
    cv.glow(cx, cy, rad, hue[:3] + (0.55,), power=1.8)
    cv.fill(circle(cx, cy, rad * 0.56), hue[:3] + (0.55,), 'add')
    cv.glow(cx, cy, rad * 0.62, tint(hue, WHITE, 0.5)[:3] + (0.7,), power=1.2)
    cv.glow(cx, cy, rad * 0.36, WHITE, power=0.8, core=0.3)


def light_capsule(cv, cx, t, b, half_width, colour, core_colour, power=2.0):
    """A vertical strip of light, brightest on its axis, rounded at both ends."""
    for y in range(int(t), int(math.ceil(b))):
        py = y + 0.5
        u = (py - t) / (b - t)
        along = math.sin(math.pi * clamp(u)) ** 0.35
        for x in range(int(cx - half_width) - 1, int(cx + half_width) + 2):
            d = abs(x + 0.5 - cx) / half_width
            if d >= 1:
                continue
            k = (1 - d) ** power * along
            cv.put(y * cv.w + x, colour, k, 'add')
            if d < 0.35:
                cv.put(y * cv.w + x, core_colour, (1 - d / 0.35) * along, 'add')


def draw_player_shots(cv):
    cyan = (0.45, 0.8, 1.0, 1.0)
    # Needle: a thin bright line of light.
    l, t, r, b = PLAYER_SHOTS['needle']
    light_capsule(cv, (l + r) / 2.0, t + 0.5, b - 0.5, (r - l) / 2.0, cyan, WHITE, 1.6)
    # Arrow: a broad blue bolt with a bright head.
    l, t, r, b = PLAYER_SHOTS['arrow']
    cx = (l + r) / 2.0
    cv.fill(scaled(drop_unit(-1.0, 0.45), cx, (t + b) / 2.0, (r - l) / 2.0 - 0.6, (b - t) / 2.0 - 0.6)(1.0)[::1],
            vertical(t, b, (0.55, 0.75, 1.0, 0.9), (0.1, 0.2, 0.6, 0.35)), 'add')
    light_capsule(cv, cx, t + 2, b - 6, 3.2, (0.6, 0.85, 1.0, 1.0), WHITE, 1.5)
    # Homing amulet: a four-pointed star in a ring, violet.
    l, t, r, b = PLAYER_SHOTS['amulet']
    cx, cy = (l + r) / 2.0, (t + b) / 2.0
    violet = (0.85, 0.45, 1.0, 1.0)
    cv.glow(cx, cy, 9.5, violet[:3] + (0.6,), power=2.0)
    cv.fill([circle(cx, cy, 8.6), hole(circle(cx, cy, 7.2))], violet, 'add')
    cv.fill(star(cx, cy, 8.8, 2.4, 4, rot=0.0), (1.0, 0.8, 1.0, 1.0), 'add')
    cv.glow(cx, cy, 4.0, WHITE, power=1.0)
    # Charge shot: a blue drop of light (stretched tall when it bursts).
    l, t, r, b = PLAYER_SHOTS['charge']
    cx, cy = (l + r) / 2.0, (t + b) / 2.0
    cv.fill(scaled(drop_unit(-1.0, 0.6), cx, cy, (r - l) / 2.0 - 1, (b - t) / 2.0 - 1)(1.0),
            radial(cx, cy + 4, 16, (0.6, 0.8, 1.0, 0.9), (0.1, 0.25, 0.8, 0.4)), 'add')
    cv.glow(cx, cy + 4, 8, WHITE, power=1.2)
    # Missiles: a bright head and a tail of fading light below it.
    for key, head in (('missile_long', 0.22), ('missile', 0.32)):
        l, t, r, b = PLAYER_SHOTS[key]
        cv.clip = (l, t, r, b)
        cx = (l + r) / 2.0
        hy = t + (b - t) * head
        hw = (r - l) / 2.0 - 0.5
        for y in range(t, b):
            u = (y + 0.5 - hy) / (b - hy)
            for x in range(l, r):
                d = abs(x + 0.5 - cx) / hw
                if d >= 1:
                    continue
                if u < 0:
                    k = 0.0
                else:
                    k = (1 - u) ** 1.4 * (1 - d) ** (1.4 + 3 * u)
                cv.put(y * cv.w + x, (1.0, 0.55, 0.85, 1.0), k * 0.8, 'add')
        cv.glow(cx, hy, hw * 0.95, (1.0, 0.6, 0.9, 0.9), power=1.6)
        cv.glow(cx, hy, hw * 0.5, WHITE, power=1.0)
        cv.clip = None
    # Beam strip: the same across its whole length, a soft band with a hot core.
    l, t, r, b = PLAYER_SHOTS['beam']
    cx = (l + r) / 2.0
    for y in range(t, b):
        for x in range(l, r):
            d = (x + 0.5 - cx) / ((r - l) / 2.0)
            k1 = math.exp(-(d / 0.5) ** 2) * (1 - abs(d)) * 1.1
            k2 = math.exp(-(d / 0.16) ** 2)
            cv.put(y * cv.w + x, (0.35, 0.7, 1.0, 1.0), clamp(k1), 'add')
            cv.put(y * cv.w + x, WHITE, k2, 'add')


def draw_delay_cloud(cv):
    l, t, r, b = DELAY_CLOUD
    cx, cy = (l + r) / 2.0, (t + b) / 2.0
    rad = (r - l) / 2.0 - 0.5
    cv.glow(cx, cy, rad, (1, 1, 1, 0.7), power=1.6)
    cv.fill([circle(cx, cy, rad * 0.72), hole(circle(cx, cy, rad * 0.6))], (1, 1, 1, 0.35), 'add')
    cv.glow(cx, cy, rad * 0.4, WHITE, power=1.0)


def shot_image():
    cv = Canvas(512, 256)
    light = []
    for shape, boxes in SHAPES.items():
        for column, box in zip(COLUMNS, boxes):
            pal = Palette(column)
            cv.clip = box
            if shape == '03':
                draw_big_glow(cv, box, pal)
                light.append((box, 'light'))
            else:
                draw_bullet(cv, shape, box, pal)
                light.append((box, 'soft'))
    cv.clip = DELAY_CLOUD
    draw_delay_cloud(cv)
    cv.clip = None
    light.append((DELAY_CLOUD, 'light'))
    draw_player_shots(cv)
    for box in PLAYER_SHOTS.values():
        light.append((box, 'light'))
    return cv, light


def make_shot():
    cv, regions = shot_image()
    cv.save(out('Shot.png'), 'art', regions)
    cv.save(out('EnemyChar.png'), 'art', regions)


# ---------------------------------------------------------------- effects

def make_effect():
    cv = Canvas(256, 256)
    rnd = random.Random(11)
    # Explosion burst: a hot centre, soft light and uneven rays (it is drawn rotated on all three
    # axes, twice, so the rays flicker as it grows).
    cx, cy = 32.0, 32.0
    for x in range(1, 63):
        for y in range(1, 63):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy) / 30.5
            if d >= 1:
                continue
            a = math.atan2(dy, dx)
            rays = 0.5 + 0.5 * math.cos(7 * a + 1.3 * math.sin(3 * a)) * math.cos(4 * a + 0.7)
            k = (1 - d) ** 1.25 * (0.6 + 0.5 * rays) + max(0.0, 1 - d / 0.3) ** 1.5 * 0.6
            cv.put(y * 256 + x, (1.0, 0.93, 0.82, 1.0), clamp(k), 'add')
    # Spark (1,64)-(14,85) and streak (1,85)-(18,113): tapers of light, head up.
    for (l, t, r, b, wmax, fade) in ((1, 64, 14, 85, 6.0, 0.5), (1, 85, 18, 113, 8.0, 0.6)):
        cx = (l + r) / 2.0
        for y in range(t, b):
            u = (y + 0.5 - t) / (b - t)
            w = wmax * math.sin(math.pi * u) ** 0.8 * (1 - 0.5 * u)
            if w < 0.3:
                continue
            for x in range(l, r):
                d = abs(x + 0.5 - cx) / w
                if d < 1:
                    cv.put(y * 256 + x, WHITE, (1 - d) ** 1.5 * (1 - fade * u), 'add')
    # Ring flash: a bright thin ring with a soft inner haze, (64,1)-(127,64).
    cx, cy = 95.5, 32.5
    for y in range(1, 64):
        for x in range(64, 127):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / 31.0
            if d >= 1:
                continue
            k = math.exp(-((d - 0.82) / 0.07) ** 2) + 0.25 * d ** 2 * (1 - d) * 3
            cv.put(y * 256 + x, WHITE, clamp(k), 'add')
    # Soft particle, (1,128)-(128,255): a round haze with a little grain.
    n = Noise(5, 8)
    cx, cy = 64.5, 191.5
    for y in range(128, 255):
        for x in range(1, 128):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / 63.0
            if d >= 1:
                continue
            grain = 0.8 + 0.4 * n.fractal(x / 16.0, y / 16.0, 3)
            k = (1 - d) ** 2.2 * grain + max(0.0, 1 - d / 0.25) * 0.3
            cv.put(y * 256 + x, WHITE, clamp(k), 'add')
    _ = rnd
    cv.save_light(out('Effect.png'))


# ---------------------------------------------------------------- items

def make_item():
    cv = Canvas(128, 64)
    # Extra life: a magenta star in a ring.
    cv.fill(circle(8.5, 8.5, 7.2), rgb(0x50104A))
    cv.fill(circle(8.5, 8.5, 6.3), radial(7.5, 7.0, 7, rgb(0xFF8CF4), rgb(0xD81CC4)))
    cv.fill(star(8.5, 9.0, 5.0, 2.1, 5), WHITE)
    # Bomb: a green orb with a white star mark.
    cv.fill(regular(27.5, 8.5, 7.4, 8, rot=math.pi / 8), rgb(0x0E4A24))
    cv.fill(regular(27.5, 8.5, 6.4, 8, rot=math.pi / 8), radial(26.5, 7.0, 7, rgb(0xA0FFC8), rgb(0x18C860)))
    cv.fill(star(27.5, 8.8, 4.6, 1.6, 4, rot=0), WHITE)
    # Point: a blue square standing on its corner, with a white P.
    cv.fill(rounded_rect(1.6, 20.6, 15.4, 34.4, 2.0), rgb(0x101060))
    cv.fill(rounded_rect(2.4, 21.4, 14.6, 33.6, 1.6), radial(6.5, 24.0, 12, rgb(0x9CA8FF), rgb(0x3040F0)))
    polys, _ = text_polys('P', 5.3, 23.2, 8.6, 1.6)
    cv.fill(polys, WHITE)
    # Bonus: a small gold star.
    cv.fill(star(27.5, 28.2, 7.4, 3.6, 5), rgb(0x5A3E08))
    cv.fill(star(27.5, 28.4, 6.2, 2.9, 5), radial(27, 26.5, 6, rgb(0xFFF4B0), rgb(0xF0B020)))
    # Marker: an arrow pointing up, white (tinted by the kind's colour).
    arrow = solid([(119, 1.6), (125.4, 7.4), (121.6, 7.4), (121.6, 10.4), (116.4, 10.4), (116.4, 7.4),
                   (112.6, 7.4)])
    cv.fill(arrow, (0.25, 0.25, 0.25, 1.0))
    cv.fill(transform(arrow, sx=0.72, sy=0.72, ox=119, oy=6.6), WHITE)
    cv.save(out('Item.png'))


# ---------------------------------------------------------------- the screen frame

FIELD = (32, 16, 416, 464)  # the play field of the default play (left, top, right, bottom)


def frame_base(noise):
    """The frame's backdrop: deep indigo, a faint lattice and a cloudy grain."""
    def f(x, y):
        t = y / 480.0
        base = mix((0.085, 0.075, 0.2), (0.035, 0.03, 0.1), t)
        n = noise.fractal(x / 80.0, y / 80.0, 4)
        k = 0.75 + 0.5 * n
        lat = 0.0
        for v in ((x + y) % 32, (x - y) % 32):
            lat = max(lat, clamp(1.0 - abs(v - 16) / 0.8))
        c = (base[0] * k + lat * 0.035, base[1] * k + lat * 0.03, base[2] * k + lat * 0.07, 1.0)
        return c
    return f


def bevel(cv, l, t, r, b, width, dark, light):
    """A raised rim just outside the rectangle (l, t)-(r, b)."""
    cv.fill([rect(l - width, t - width, r + width, b + width), hole(rect(l, t, r, b))], dark)
    cv.fill([rect(l - width + 1, t - width + 1, r + width - 1, b + width - 1),
             hole(rect(l - 1, t - 1, r + 1, b + 1))], light)


def make_frame():
    cv = Canvas(640, 480)
    noise = Noise(21, 16)
    cv.paint_rect(0, 0, 640, 480, frame_base(noise))
    l, t, r, b = FIELD
    # The field's own area: never drawn in play (the frame is drawn in strips around it), shown
    # only behind the shrinking field of the stage-clear screen: a calm dark blue.
    cv.paint_rect(l, t, r, b, lambda x, y: mix((0.03, 0.04, 0.1, 1.0), (0.015, 0.015, 0.05, 1.0), y / 480.0))
    # Rim around the field, outside it.
    bevel(cv, l, t, r, b, 4, rgb(0x0A0A18), rgb(0x8088C8))
    cv.fill([rect(l - 2, t - 2, r + 2, b + 2), hole(rect(l - 1, t - 1, r + 1, b + 1))], rgb(0x30345C))
    # Corner ornaments of the rim.
    for (x, y) in ((l - 2, t - 2), (r + 2, t - 2), (l - 2, b + 2), (r + 2, b + 2)):
        cv.fill(regular(x, y, 7, 4, rot=0), rgb(0x0A0A18))
        cv.fill(regular(x, y, 5, 4, rot=0), radial(x - 1, y - 1, 5, rgb(0xF0F0FF), rgb(0x7078C0)))
    # Status panel behind the score rows (labels at x 434-506, digits from 506).
    px0, py0, px1, py1 = 428, 44, 632, 256
    cv.fill(rounded_rect(px0 - 2, py0 - 2, px1 + 2, py1 + 2, 8), rgb(0x6068A8, 0.9))
    cv.fill(rounded_rect(px0, py0, px1, py1, 7),
            lambda x, y: mix((0.07, 0.07, 0.17, 0.96), (0.04, 0.04, 0.11, 0.96), (y - py0) / (py1 - py0)))
    for y in (83, 109, 135, 171, 210, 249):
        cv.fill(rect(px0 + 8, y, px1 - 8, y + 1),
                lambda x, yy: (0.45, 0.5, 0.85, 0.45 * math.sin(math.pi * (x - px0 - 8) / (px1 - px0 - 16))))
    # Emblem and name in the lower panel.
    ex, ey = 528.0, 350.0
    for (rad, w, a) in ((62, 1.6, 0.55), (56, 1.0, 0.4), (40, 1.2, 0.45)):
        cv.fill([circle(ex, ey, rad + w / 2), hole(circle(ex, ey, rad - w / 2))], (0.55, 0.6, 1.0, a))
    for k in range(2):
        pts = [(ex + 54 * math.cos(-math.pi / 2 + k * math.pi / 3 + i * 2 * math.pi / 3),
                ey + 54 * math.sin(-math.pi / 2 + k * math.pi / 3 + i * 2 * math.pi / 3)) for i in range(3)]
        for poly in stroke(pts, 1.2, closed=True):
            cv.fill(poly, (0.55, 0.6, 1.0, 0.45))
    for i in range(24):
        a = 2 * math.pi * i / 24
        cv.fill(circle(ex + 59 * math.cos(a), ey + 59 * math.sin(a), 1.3), (0.7, 0.75, 1.0, 0.6))
    cv.glow(ex, ey, 70, (0.3, 0.35, 0.9, 0.35), power=2.0, mode='add')
    polys, w = text_polys('QUILLVANE', 0, 0, 20, 2.6, spacing=1.4)
    polys = [transform(p, dx=ex - w / 2, dy=412) for p in polys]
    glow = Canvas(640, 480)
    glow.fill(polys, (0.5, 0.6, 1.0, 1.0))
    cv.blit(glow.blurred(3), 0, 0, 'add', 0.9)
    cv.fill(polys, vertical(412, 432, (1.0, 1.0, 1.0, 1.0), (0.62, 0.68, 1.0, 1.0)))
    cv.save(out('STG_Frame.png'))


# ---------------------------------------------------------------- magic circle and border band

def rune(rnd, cx, cy, w, h):
    """A made-up runic glyph inside a w x h box: a stem with two or three branches."""
    top, bot = cy - h / 2, cy + h / 2
    half = w / 2
    strokes = []
    two_stems = rnd.random() < 0.3
    stems = [cx - half * 0.45, cx + half * 0.45] if two_stems else [cx]
    for x in stems:
        strokes.append([(x, top), (x, bot)])
    for _ in range(rnd.randrange(2, 4)):
        x = rnd.choice(stems)
        y = top + h * rnd.choice((0.0, 0.25, 0.5))
        side = rnd.choice((-1, 1))
        kind = rnd.randrange(3)
        if kind == 0:    # a branch going down and out
            strokes.append([(x, y), (x + side * half * 0.8, y + h * 0.35)])
        elif kind == 1:  # a branch going up and out
            strokes.append([(x, y + h * 0.35), (x + side * half * 0.8, y)])
        else:            # a chevron across the stem
            strokes.append([(x - half * 0.6, y), (x, y + h * 0.25), (x + half * 0.6, y)])
    return strokes


def make_magic_circle():
    # The strip is bent into a ring: its top row lies on the outer radius, its bottom row on the
    # inner one, and its 64 cells of 64 texels go once round (drawn additively, tinted).
    w, h = 4096, 64
    cv = Canvas(w, h)
    rnd = random.Random(64)
    grey = (0.9, 0.92, 1.0, 1.0)
    for y in range(h):
        for x in range(w):
            k = math.exp(-((y - 6.0) / 1.6) ** 2) + 0.55 * math.exp(-((y - 12.0) / 0.9) ** 2) + \
                0.7 * math.exp(-((y - 56.0) / 1.3) ** 2) + 0.12 * (1 - abs(y - 34.0) / 24.0 if abs(y - 34) < 24 else 0)
            if k > 0.004:
                cv.put(y * w + x, grey, clamp(k), 'add')
    for cell in range(64):
        cx = cell * 64 + 32.0
        for s in rune(rnd, cx, 34.0, 30.0, 26.0):
            for poly in stroke(s, 2.0):
                cv.fill(poly, grey, 'max')
        for dx in (-22.0, 22.0):
            cv.fill(regular(cx + dx, 34.0, 2.6, 4, rot=0), grey, 'max')
        cv.fill(circle(cell * 64.0, 9.0, 1.4), grey, 'max')
    soft = cv.blurred(2)
    cv.blit(soft, 0, 0, 'add', 0.6)
    cv.save_light(out('MagicCircle.png'))


def make_border_band():
    # Scrolls sideways with wrap: every shape is drawn at x and x - 512 so the band tiles.
    w, h = 512, 64
    cv = Canvas(w, h)
    cv.paint_rect(0, 0, w, h, lambda x, y: mix((0.55, 0.05, 0.25, 0.85), (0.25, 0.02, 0.2, 0.85),
                                             abs(y - 32) / 32.0))
    for y0 in (3, 57):
        cv.fill(rect(0, y0, w, y0 + 4), (1.0, 0.75, 0.9, 1.0))
        cv.fill(rect(0, y0 + 1, w, y0 + 3), WHITE)
    text = 'SPELL CARD ATTACK'
    size = 24.0
    _, tw = text_polys(text, 0, 0, size, 3.0)
    gap = w - tw
    for dx in (0, -w, w):
        polys, _ = text_polys(text, dx + gap * 0.5 + 4, 20, size, 3.0)
        cv.fill(polys, (0.35, 0.0, 0.15, 0.9))
        polys = [transform(p, dx=-1, dy=-1) for p in polys]
        cv.fill(polys, vertical(19, 43, (1, 1, 1, 1), (1.0, 0.7, 0.85, 1.0)))
        cv.fill(regular(dx + 4, 32, 9, 4, rot=0), WHITE)
        cv.fill(regular(dx + 4, 32, 5, 4, rot=0), (0.8, 0.1, 0.4, 1.0))
    cv.save(out('PowerOfSuperNaturalBorder.png'))


# ---------------------------------------------------------------- bombs

def make_bombs():
    # Bomb1A: a sphere of light, tinted by each sphere's random colour.
    cv = Canvas(256, 256)
    cx = cy = 128.0
    for y in range(1, 255):
        for x in range(1, 255):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / 126.0
            if d >= 1:
                continue
            k = (1 - d) ** 1.6 * 0.75 + math.exp(-((d - 0.62) / 0.08) ** 2) * 0.35 + \
                max(0.0, 1 - d / 0.35) ** 1.2 * 0.6
            cv.put(y * 256 + x, WHITE, clamp(k), 'add')
    cv.save_light(out('Bomb1A.png'))

    # Bomb1B1: a seal of rings, an eight-pointed star and three comets, so that its turning shows.
    cv = Canvas(256, 256)
    cv.clip = (1, 1, 255, 255)
    pink = (1.0, 0.55, 0.7, 1.0)
    for (rad, wd, a) in ((124, 3.0, 0.9), (116, 1.4, 0.6), (86, 2.4, 0.8), (80, 1.0, 0.5), (34, 2.0, 0.8)):
        cv.fill([circle(cx, cy, rad + wd / 2), hole(circle(cx, cy, rad - wd / 2))], pink[:3] + (a,), 'max')
    pts = [(cx + 84 * math.cos(-math.pi / 2 + i * 3 * math.pi / 4), cy + 84 * math.sin(-math.pi / 2 + i * 3 * math.pi / 4))
           for i in range(8)]
    for poly in stroke(pts, 2.4, closed=True):
        cv.fill(poly, pink[:3] + (0.8,), 'max')
    rnd = random.Random(7)
    for i in range(36):
        a = 2 * math.pi * i / 36
        r0 = 96 + rnd.random() * 6
        for poly in stroke([(cx + r0 * math.cos(a), cy + r0 * math.sin(a)),
                            (cx + 110 * math.cos(a), cy + 110 * math.sin(a))], 1.6):
            cv.fill(poly, pink[:3] + (0.7,), 'max')
    for i in range(3):
        a0 = i * 2 * math.pi / 3
        for j in range(30):
            t = j / 30.0
            a = a0 + t * 1.2
            cv.fill(circle(cx + 100 * math.cos(a), cy + 100 * math.sin(a), 1 + 7 * t), (1.0, 0.85, 0.9, 0.25 + 0.75 * t), 'max')
    cv.blit(cv.blurred(4), 0, 0, 'add', 0.8)
    cv.glow(cx, cy, 126, (1.0, 0.4, 0.6, 0.25), power=1.5)
    cv.save_light(out('Bomb1B1.png'))

    # Bomb1B2: a square of light with two inner frames.
    cv = Canvas(256, 256)
    for y in range(1, 255):
        for x in range(1, 255):
            dx, dy = abs(x + 0.5 - cx) / 126.0, abs(y + 0.5 - cy) / 126.0
            d = max(dx, dy)
            if d >= 1:
                continue
            k = (1 - d) ** 1.3 * 0.6 + math.exp(-((d - 0.72) / 0.025) ** 2) * 0.8 + \
                math.exp(-((d - 0.52) / 0.02) ** 2) * 0.5 + (1 - math.hypot(dx, dy)) ** 3 * 0.3 * (math.hypot(dx, dy) < 1)
            cv.put(y * 256 + x, WHITE, clamp(k), 'add')
    cv.save_light(out('Bomb1B2.png'))

    # Bomb2A: a five-pointed star of light in (1,1)-(97,97).
    cv = Canvas(128, 128)
    cv.clip = (1, 1, 97, 97)
    s = star(49, 50, 44, 18, 5)
    sub = Canvas(128, 128)
    sub.fill(s, WHITE)
    cv.blit(sub.blurred(5), 0, 0, 'add', 1.0)
    cv.fill(star(49, 50, 38, 15.5, 5), (0.85, 0.85, 0.85, 1.0), 'max')
    cv.glow(49, 50, 22, WHITE, power=1.2)
    cv.save_light(out('Bomb2A.png'))

    # Bomb2B: a beam section, (1,1)-(31,31), stretched to 384 x 800: soft sides, a hot core,
    # strongest at the bottom row (the player's end).
    cv = Canvas(32, 32)
    for y in range(1, 31):
        along = 0.7 + 0.3 * (y - 1) / 29.0
        for x in range(1, 31):
            d = abs(x + 0.5 - 16.0) / 15.0
            k = ((1 - d) ** 1.5 * 0.7 + math.exp(-(d / 0.2) ** 2) * 0.5) * along
            cv.put(y * 32 + x, WHITE, clamp(k), 'add')
    cv.save_light(out('Bomb2B.png'))


# ---------------------------------------------------------------- spell-card backgrounds

def make_spell_backgrounds():
    # Layer 1 (alpha-blended over the stage, tiles every 256 texels): deep violet clouds and a
    # lattice of thin lines with small circles at its crossings.
    n = Noise(31, 8)
    cv = Canvas(256, 256)

    def base(x, y):
        c = n.fractal(x / 32.0, y / 32.0, 4)
        k = smooth(0.25, 0.85, c)
        col = mix((0.06, 0.02, 0.12), (0.26, 0.08, 0.34), k)
        lat = 0.0
        for v in ((x + y) % 64, (x - y) % 64):
            lat = max(lat, clamp(1.0 - abs(v - 32) / 1.0))
        return (col[0] + lat * 0.18, col[1] + lat * 0.1, col[2] + lat * 0.28, 1.0)
    cv.paint_rect(0, 0, 256, 256, base)
    for (x, y) in ((0, 0), (64, 64), (128, 0), (192, 64), (0, 128), (64, 192), (128, 128), (192, 192), (256, 0),
                   (0, 256), (256, 256), (256, 128), (128, 256)):
        for dx in (0,):
            cv.fill([circle(x, y, 10), hole(circle(x, y, 8.6))], (0.7, 0.45, 0.9, 0.55))
            cv.fill(regular(x, y, 4, 4, rot=0), (0.8, 0.6, 1.0, 0.6))
    cv.save(out('BackGroundDefault01.png'))

    # Layer 2 (additive, scrolls on its own): faint drifting light and a few stars.
    n2 = Noise(32, 8)
    cv = Canvas(256, 256)
    for y in range(256):
        for x in range(256):
            c = n2.fractal(x / 32.0, y / 32.0, 4)
            k = smooth(0.5, 0.9, c) * 0.35
            if k > 0.003:
                cv.put(y * 256 + x, (0.55, 0.45, 1.0, 1.0), k, 'add')
    rnd = random.Random(33)
    for _ in range(40):
        x, y = rnd.random() * 256, rnd.random() * 256
        r = 1.0 + rnd.random() * 2.5
        for ox in (-256, 0, 256):
            for oy in (-256, 0, 256):
                cv.glow(x + ox, y + oy, r * 2.5, (0.8, 0.8, 1.0, 0.8), power=2.0)
    cv.save_light(out('BackGroundDefault02.png'))


# ---------------------------------------------------------------- the players

def option_light(cv, cx, cy, look):
    """An option: a small spinning charm of light (drawn additively)."""
    if look is SORAN:
        c = (1.0, 0.62, 0.25, 1.0)
        cv.glow(cx, cy, 7.4, c[:3] + (0.8,), power=1.6)
        cv.fill(star(cx, cy, 7.0, 2.0, 4, rot=0.3), (1.0, 0.85, 0.5, 1.0), 'max')
    else:
        c = (0.7, 0.45, 1.0, 1.0)
        cv.glow(cx, cy, 7.4, c[:3] + (0.8,), power=1.6)
        moon = arc_points(cx, cy, 6.2, 6.2, math.radians(50), math.radians(310), n=24) + \
            arc_points(cx + 2.6, cy, 4.8, 4.8, math.radians(290), math.radians(70), n=20)
        cv.fill(solid(moon), (0.92, 0.8, 1.0, 1.0), 'max')
    cv.glow(cx, cy, 3.2, WHITE, power=1.0)


def make_players():
    for look, name, option in ((SORAN, 'STG_Player01.png', (2, 162, 17, 177)),
                               (TELVIA, 'STG_Player11.png', (1, 162, 16, 177))):
        cv = Canvas(64, 256)
        # Body rows: straight, moving left, moving right, 46 x 47 each at (1, 48 k + 1).
        for row, lean in enumerate((0.0, -1.0, 1.0)):
            top = 48 * row + 1
            cell = Canvas(64, 256)
            cell.clip = (1, top, 47, top + 47)
            draw_figure(cell, look, 24.0, top + 18.5, 12.4, chibi=True, lean=lean, line_px=0.75)
            cell.outline_glow(2, (1.0, 1.0, 1.0, 0.35), 1.5)
            cv.blit(cell, 0, 0)
        l, t, r, b = option
        cv.clip = option
        option_light(cv, (l + r) / 2.0, (t + b) / 2.0, look)
        cv.clip = None
        cv.save(out(name), 'art', [(option, 'light')])


def backdrop_glow(cv, cx, cy, radius, colour):
    cv.glow(cx, cy, radius, colour, power=1.8, mode='over')


def magic_ring(cv, cx, cy, rx, ry, colour, spokes=12):
    for (k, w) in ((1.0, 2.0), (0.86, 1.2), (0.55, 1.4)):
        pts = arc_points(cx, cy, rx * k, ry * k, 0, 2 * math.pi, n=96)
        for s in stroke(pts, w, closed=True):
            cv.fill(s, colour)
    for i in range(spokes):
        a = 2 * math.pi * i / spokes
        pts = [(cx + rx * 0.55 * math.cos(a), cy + ry * 0.55 * math.sin(a)),
               (cx + rx * 0.86 * math.cos(a + math.pi / spokes), cy + ry * 0.86 * math.sin(a + math.pi / spokes))]
        for s in stroke(pts, 1.2):
            cv.fill(s, colour)


def bust(look, w, h, scale, neck_x, neck_y, glow_colour, expression='calm', fade_from=None):
    cv = Canvas(w, h)
    cv.clip = (1, 1, w, h)
    backdrop_glow(cv, neck_x, neck_y - scale * 0.4, scale * 1.6, glow_colour)
    draw_figure(cv, look, neck_x, neck_y, scale, bust=True, expression=expression,
                line_px=max(1.2, scale * 0.018))
    if fade_from is not None:
        fade(cv, lambda x, y: 1 - smooth(fade_from, h - 1, y))
    return cv


def make_cutins():
    # Player cut-ins: the whole image is drawn, its bottom at the play field's bottom.
    for look, name, glow in ((SORAN, 'CutIn_PlayerChar01.png', (0.3, 0.8, 1.0, 0.45)),
                             (TELVIA, 'CutIn_PlayerChar11.png', (0.75, 0.35, 1.0, 0.45))):
        cv = bust(look, 256, 384, 104, 128, 168, glow, 'stern', fade_from=300)
        cv.save(out(name))
    # The sample boss's cut-in (a script draws (0, 0)-(256, 512) of it).
    cv = bust(FROST, 256, 512, 118, 128, 190, (0.5, 0.85, 1.0, 0.45), 'stern', fade_from=400)
    cv.save(out('CutIn_Frost.png'))


def make_portraits():
    # Dialogue portraits, drawn whole with their bottom corner at the play field's.
    for look, name, glow, expr in ((SORAN, 'Face_Soran.png', (0.3, 0.8, 1.0, 0.3), 'smile'),
                                   (TELVIA, 'Face_Telvia.png', (0.75, 0.35, 1.0, 0.3), 'calm'),
                                   (FROST, 'Face_Frost.png', (0.5, 0.85, 1.0, 0.3), 'stern')):
        cv = bust(look, 256, 320, 92, 128, 150, glow, expr, fade_from=270)
        cv.save(out(name))


def make_select():
    # The player-select previews, (1,1)-(511,511), shown centred at x 256 under the menu at the
    # right: the figure stands on the left and the picture fades out towards the text.
    for look, name, glow, ring in ((SORAN, 'Select_Player01.png', (0.3, 0.8, 1.0, 0.5), (0.6, 0.9, 1.0, 0.5)),
                                   (TELVIA, 'Select_Player11.png', (0.75, 0.35, 1.0, 0.5), (0.85, 0.6, 1.0, 0.5))):
        cv = Canvas(512, 512)
        cv.clip = (1, 1, 511, 511)
        backdrop_glow(cv, 190, 230, 230, glow[:3] + (0.35,))
        magic_ring(cv, 190, 462, 150, 38, ring)
        draw_figure(cv, look, 190, 134, 78, line_px=1.5)
        fade(cv, lambda x, y: 1 - smooth(300, 505, x))
        cv.save(out(name))


def make_boss_sprites():
    # The sample boss: (0,0)-(64,80) front, (64,0)-(128,80) moving left, (128,0)-(192,80) moving
    # right, (192,0)-(256,80) casting (with a glow).
    cv = Canvas(256, 128)
    for i, lean in enumerate((0.0, -1.0, 1.0, 0.0)):
        cell = Canvas(256, 128)
        cell.clip = (64 * i, 0, 64 * i + 64, 80)
        if i == 3:
            cell.glow(64 * i + 32, 40, 32, (0.6, 0.9, 1.0, 0.6), power=1.6, mode='over')
        draw_figure(cell, FROST, 64 * i + 32.0, 36.0, 17.0, chibi=True, lean=lean, line_px=0.9)
        cell.outline_glow(2, (0.7, 0.9, 1.0, 0.35), 1.5)
        cv.blit(cell, 0, 0)
    cv.save(out('Boss_Frost.png'))
    # Fairies: 32 x 32 cells, red, blue, green, yellow from the left; wings up in the row at
    # y 0, down in the row at y 32.
    cv = Canvas(256, 64)
    for i, hue in enumerate((0xF04050, 0x4070F0, 0x40C060, 0xF0C030)):
        for j, up in enumerate((True, False)):
            cell = Canvas(256, 64)
            x0, y0 = 32 * i, 32 * j
            cell.clip = (x0, y0, x0 + 32, y0 + 32)
            draw_wings(cell, x0 + 16, y0 + 14, 9.0, rgb(hue), up)
            draw_figure(cell, fairy_look(rgb(hue)), x0 + 16.0, y0 + 12.5, 7.0, chibi=True, line_px=0.6)
            cv.blit(cell, 0, 0)
    cv.save(out('Enemy_Fairy.png'))


# ---------------------------------------------------------------- the title screen

def night_sky(noise):
    def f(x, y):
        t = y / 480.0
        c = mix((0.03, 0.03, 0.1), (0.16, 0.07, 0.26), t ** 1.4)
        n = noise.fractal(x / 96.0, y / 96.0, 4)
        k = smooth(0.45, 0.85, n) * 0.12
        return (c[0] + k * 0.6, c[1] + k * 0.5, c[2] + k, 1.0)
    return f


def make_title():
    # The menu's rows stand at x 36-200, y 154-334, its description at (48, 372) and "Now
    # Loading" at (360, 440): the left side stays calm and dark; the art is on the right.
    cv = Canvas(640, 480)
    cv.paint_rect(0, 0, 640, 480, night_sky(Noise(71, 16)))
    rnd = random.Random(72)
    for _ in range(140):
        x, y = rnd.random() * 640, rnd.random() * 400
        r = 0.6 + rnd.random() ** 3 * 2.4
        cv.glow(x, y, r * 2.2, (0.85, 0.88, 1.0, 0.5 + 0.5 * rnd.random()), power=2.0, mode='add')
    # The great circle behind the characters.
    cx, cy = 470.0, 292.0
    cv.glow(cx, cy, 230, (0.35, 0.25, 0.8, 0.35), power=2.0, mode='add')
    light = (0.6, 0.65, 1.0, 0.65)
    for (rad, w) in ((182, 2.4), (170, 1.2), (128, 1.8), (70, 1.4)):
        pts = arc_points(cx, cy, rad, rad, 0, 2 * math.pi, n=160)
        for s in stroke(pts, w, closed=True):
            cv.fill(s, light, 'add')
    for k in range(2):
        pts = [(cx + 128 * math.cos(-math.pi / 2 + k * math.pi + i * 2 * math.pi / 3),
                cy + 128 * math.sin(-math.pi / 2 + k * math.pi + i * 2 * math.pi / 3)) for i in range(3)]
        for s in stroke(pts, 1.4, closed=True):
            cv.fill(s, light, 'add')
    rr = random.Random(73)
    for i in range(24):
        a = 2 * math.pi * (i + 0.5) / 24
        gx, gy = cx + 150 * math.cos(a), cy + 150 * math.sin(a)
        for st in rune(rr, 0.0, 0.0, 10.0, 14.0):
            pts = [(gx + px * math.cos(a + math.pi / 2) - py * math.sin(a + math.pi / 2),
                    gy + px * math.sin(a + math.pi / 2) + py * math.cos(a + math.pi / 2)) for (px, py) in st]
            for s in stroke(pts, 1.3):
                cv.fill(s, light, 'add')
    # Two rings of bullets opening out of the circle.
    for (rad, count, c1, c2, size) in ((204, 28, 'BLUE', 'AQUA', 5.0), (240, 34, 'RED', 'PURPLE', 4.2)):
        for j in range(count):
            a = 2 * math.pi * (j + 0.25 * (rad > 220)) / count
            x, y = cx + rad * math.cos(a), cy + rad * math.sin(a)
            if x < 290 or y < 122:
                continue
            hue = rgb(HUE[c1 if j % 2 == 0 else c2])
            cv.fill(circle(x, y, size + 1.3), shade(hue, 0.4)[:3] + (0.85,))
            cv.fill(circle(x, y, size), hue[:3] + (0.95,))
            cv.fill(circle(x, y, size * 0.5), (1, 1, 1, 1))
    # The two characters.
    figures = Canvas(640, 480)
    draw_figure(figures, TELVIA, 535.0, 196.0, 44.0, line_px=1.1)
    draw_figure(figures, SORAN, 418.0, 226.0, 44.0, expression='smile', line_px=1.1)
    figures.outline_glow(4, (0.7, 0.75, 1.0, 0.5), 1.4)
    cv.blit(figures, 0, 0)
    # A quiet panel behind the menu.
    panel = Canvas(640, 480)
    panel.fill(rounded_rect(18, 140, 268, 392, 14), (0.02, 0.02, 0.07, 0.55))
    cv.blit(panel.blurred(6), 0, 0)
    # The name.
    polys, w = text_polys('QUILLVANE', 0, 0, 52, 6.5, spacing=1.2, slant=0.12)
    polys = [transform(p, dx=320 - w / 2 + 6, dy=36) for p in polys]
    glow = Canvas(640, 480)
    glow.fill(polys, (0.45, 0.5, 1.0, 1.0))
    cv.blit(glow.blurred(6), 0, 0, 'add', 1.0)
    shadow = Canvas(640, 480)
    shadow.fill([transform(p, dx=3, dy=4) for p in polys], (0.0, 0.0, 0.05, 0.8))
    cv.blit(shadow, 0, 0)
    cv.fill(polys, vertical(36, 88, (1.0, 1.0, 1.0, 1.0), (0.62, 0.66, 1.0, 1.0)))
    for s in stroke([(140, 104), (500, 104)], 1.2):
        cv.fill(s, lambda x, y: (0.7, 0.75, 1.0, 0.8 * math.sin(math.pi * clamp((x - 140) / 360))))
    cv.fill(regular(320, 104, 5, 4, rot=0), (0.85, 0.88, 1.0, 1.0))
    cv.save(out('Title.png'))


# ---------------------------------------------------------------- the menus' background

def make_menu_background():
    # Drawn at half opacity under every list, the player select and the replay screens, with
    # text all over it: calm, dark, with a faint circle low on the right.
    cv = Canvas(640, 480)
    noise = Noise(81, 16)

    def base(x, y):
        c = mix((0.06, 0.06, 0.18), (0.02, 0.02, 0.07), y / 480.0)
        n = noise.fractal(x / 80.0, y / 80.0, 4)
        k = smooth(0.4, 0.9, n) * 0.07
        lat = 0.0
        for v in ((x + y) % 40, (x - y) % 40):
            lat = max(lat, clamp(1.0 - abs(v - 20) / 0.7))
        return (c[0] + k * 0.5 + lat * 0.02, c[1] + k * 0.45 + lat * 0.02, c[2] + k + lat * 0.05, 1.0)
    cv.paint_rect(0, 0, 640, 480, base)
    rnd = random.Random(82)
    for _ in range(90):
        x, y = rnd.random() * 640, rnd.random() * 480
        cv.glow(x, y, 1.5 + rnd.random() * 2.0, (0.7, 0.75, 1.0, 0.5), power=2.0, mode='add')
    cx, cy = 520.0, 380.0
    light = (0.45, 0.5, 1.0, 0.32)
    for (rad, w) in ((230, 2.0), (214, 1.0), (160, 1.4)):
        for s in stroke(arc_points(cx, cy, rad, rad, 0, 2 * math.pi, n=180), w, closed=True):
            cv.fill(s, light, 'add')
    for k in range(2):
        pts = [(cx + 160 * math.cos(-math.pi / 2 + k * math.pi + i * 2 * math.pi / 3),
                cy + 160 * math.sin(-math.pi / 2 + k * math.pi + i * 2 * math.pi / 3)) for i in range(3)]
        for s in stroke(pts, 1.2, closed=True):
            cv.fill(s, light, 'add')
    rr = random.Random(83)
    for i in range(30):
        a = 2 * math.pi * (i + 0.5) / 30
        gx, gy = cx + 187 * math.cos(a), cy + 187 * math.sin(a)
        for st in rune(rr, 0.0, 0.0, 10.0, 14.0):
            pts = [(gx + px * math.cos(a + math.pi / 2) - py * math.sin(a + math.pi / 2),
                    gy + px * math.sin(a + math.pi / 2) + py * math.cos(a + math.pi / 2)) for (px, py) in st]
            for s in stroke(pts, 1.2):
                cv.fill(s, light, 'add')
    cv.glow(cx, cy, 260, (0.25, 0.2, 0.7, 0.18), power=2.0, mode='add')
    cv.save(out('Menu01.png'))


def make_previews():
    # A preview for the sample boss's scripts ("#Image"): the detail screen draws (0,0)-(191,223)
    # of it opaque, so it is opaque throughout.
    cv = Canvas(192, 224)
    cv.paint_rect(0, 0, 192, 224, lambda x, y: mix((0.55, 0.75, 0.95, 1.0), (0.08, 0.12, 0.3, 1.0), y / 224.0))
    rnd = random.Random(91)
    for _ in range(40):
        cv.glow(rnd.random() * 192, rnd.random() * 224, 2 + rnd.random() * 3, (1, 1, 1, 0.6), power=2.0,
                mode='add')
    figure = Canvas(192, 224)
    draw_figure(figure, FROST, 96, 100, 70, bust=True, expression='stern', line_px=1.3)
    figure.outline_glow(4, (0.8, 0.95, 1.0, 0.6), 1.5)
    cv.blit(figure, 0, 0)
    cv.fill(rect(0, 196, 192, 224), (0.04, 0.06, 0.18, 0.85))
    polys, w = text_polys('FROST', 0, 0, 16, 2.2)
    cv.fill([transform(p, dx=96 - w / 2, dy=202) for p in polys], (0.85, 0.92, 1.0, 1.0))
    cv.save(out('Preview_Frost.png'))


BUILDERS = {
    'Shot': make_shot,
    'Effect': make_effect,
    'Item': make_item,
    'Frame': make_frame,
    'MagicCircle': make_magic_circle,
    'Border': make_border_band,
    'Bombs': make_bombs,
    'SpellBackground': make_spell_backgrounds,
    'Players': make_players,
    'CutIns': make_cutins,
    'Portraits': make_portraits,
    'Select': make_select,
    'Boss': make_boss_sprites,
    'Title': make_title,
    'Menu': make_menu_background,
    'Preview': make_previews,
}


def main(names):
    for name in names or BUILDERS:
        BUILDERS[name]()


if __name__ == '__main__':
    main(sys.argv[1:])
