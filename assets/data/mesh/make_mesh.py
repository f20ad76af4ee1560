#!/usr/bin/env python3
"""Writes the stage backgrounds' scenery into this folder (run once; the outputs are committed).

Table of the files, what is read from them and who reads it
----------------------------------------------------------------------------------------------
mesh\\BackGround_IceMountain.x (the ice-mountain stage background: drawn three times at
  (0, 100, z) for z = -1000, 0, 1000, each z moving +1 per frame and wrapping from above 1000 to
  -2000; camera at focus (0, 0, 0), distance 800, azimuth 90, elevation 45; light from (1, -1, 1))
  A text .x file: one mesh, a height field over x -700..700 and z -500..500 (29 x 21 vertices),
  whose heights, normals and texture coordinates at z = -500 equal those at z = 500, so the three
  copies join without a seam. A valley along z with snowy ridges on both sides; one white
  material textured with BackGround_IceMountain.png (u = (x + 700) / 350, v = (z + 500) / 500).
mesh\\BackGround_IceMountain.png 256x256: the mesh's texture, snow over blue ice, tiling both ways.
mesh\\BackGround_Default_Pool.png 512x512 (the default stage background's water sheet: source
  (0,0)-(511,511), drawn alpha-blended and then inverse-multiplied, v scrolling): water that tiles
  in both directions.
"""
import math
import os
import random
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'img'))
from qv_paint import Canvas, Noise, clamp, mix, smooth  # noqa: E402

NX, NZ = 28, 20
X0, X1, Z0, Z1 = -700.0, 700.0, -500.0, 500.0
FLOOR = -150.0  # the valley floor, below the mesh's origin (the mesh is drawn 100 above it)


def height(x, z):
    """The terrain's height; periodic in z with the mesh's length, so the copies join."""
    p = 2 * math.pi * (z - Z0) / (Z1 - Z0)
    ax = abs(x)
    side = 0.8 if x > 0 else 2.1
    # The valley's half width wanders with z, the ridges rise beyond it.
    edge = 170.0 + 45.0 * math.sin(p + side) + 20.0 * math.sin(2 * p + 0.4)
    rise = smooth(edge, edge + 240.0, ax)
    ridge = 150.0 + 70.0 * math.sin(p * 2 + x * 0.011 + side) + 45.0 * math.sin(p * 3 + 1.7 + x * 0.004) + \
        35.0 * math.sin(p * 5 + x * 0.02)
    bumps = 10.0 * math.sin(p * 4 + x * 0.05) * math.sin(p * 6 + x * 0.031)
    return FLOOR + rise * (ridge - FLOOR) + bumps * (0.25 + rise)


def normal(x, z):
    e = 1.0
    dx = (height(x + e, z) - height(x - e, z)) / (2 * e)
    dz = (height(x, z + e) - height(x, z - e)) / (2 * e)
    n = (-dx, 1.0, -dz)
    k = math.sqrt(sum(v * v for v in n))
    return tuple(v / k for v in n)


def fmt(v):
    s = '%.4f' % v
    return '0.0000' if s == '-0.0000' else s


def write_mesh():
    verts, norms, uvs = [], [], []
    for j in range(NZ + 1):
        z = Z0 + (Z1 - Z0) * j / NZ
        for i in range(NX + 1):
            x = X0 + (X1 - X0) * i / NX
            verts.append((x, height(x, z), z))
            norms.append(normal(x, z))
            uvs.append(((x - X0) / 350.0, (z - Z0) / 500.0))
    faces, mats = [], []
    for j in range(NZ):
        for i in range(NX):
            a = j * (NX + 1) + i
            b, c, d = a + 1, a + NX + 1, a + NX + 2
            for tri in ((a, c, b), (b, c, d)):
                faces.append(tri)
                mats.append(0)
    lines = ['xof 0302txt 0032',
             '// The ice-mountain stage background: a valley of ice between snowy ridges.',
             'Mesh IceMountain {',
             '  %d;' % len(verts)]
    lines += ['  %s;%s;%s;%s' % (fmt(v[0]), fmt(v[1]), fmt(v[2]), ';' if k == len(verts) - 1 else ',')
              for k, v in enumerate(verts)]
    lines.append('  %d;' % len(faces))
    lines += ['  3;%d,%d,%d;%s' % (f[0], f[1], f[2], ';' if k == len(faces) - 1 else ',')
              for k, f in enumerate(faces)]
    lines.append('  MeshNormals {')
    lines.append('   %d;' % len(norms))
    lines += ['   %s;%s;%s;%s' % (fmt(n[0]), fmt(n[1]), fmt(n[2]), ';' if k == len(norms) - 1 else ',')
              for k, n in enumerate(norms)]
    lines.append('   %d;' % len(faces))
    lines += ['   3;%d,%d,%d;%s' % (f[0], f[1], f[2], ';' if k == len(faces) - 1 else ',')
              for k, f in enumerate(faces)]
    lines.append('  }')
    lines.append('  MeshTextureCoords {')
    lines.append('   %d;' % len(uvs))
    lines += ['   %s;%s;%s' % (fmt(u), fmt(v), ';' if k == len(uvs) - 1 else ',') for k, (u, v) in enumerate(uvs)]
    lines.append('  }')
    lines.append('  MeshMaterialList {')
    lines.append('   1;')
    lines.append('   %d;' % len(mats))
    lines += ['   %d%s' % (m, ';' if k == len(mats) - 1 else ',') for k, m in enumerate(mats)]
    for (r, g, b) in ((1.0, 1.0, 1.0),):
        lines.append('   Material {')
        lines.append('    %s;%s;%s;1.0000;;' % (fmt(r), fmt(g), fmt(b)))
        lines.append('    0.0000;')
        lines.append('    0.0000;0.0000;0.0000;;')
        lines.append('    0.0000;0.0000;0.0000;;')
        lines.append('    TextureFilename { "BackGround_IceMountain.png"; }')
        lines.append('   }')
    lines.append('  }')
    lines.append('}')
    path = os.path.join(HERE, 'BackGround_IceMountain.x')
    with open(path + '.tmp', 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')
    os.replace(path + '.tmp', path)


def write_ice_texture():
    # Snow with a blue cast, fine drifts and faint cracks without a direction; tiles both ways.
    n = Noise(41, 16)
    n2 = Noise(42, 8)
    cv = Canvas(256, 256)

    def f(x, y):
        a = n.fractal(x / 16.0, y / 16.0, 4)
        b = n2.fractal(x / 32.0, y / 32.0, 3)
        crack = clamp(1 - abs(b - 0.5) / 0.025) ** 2
        c = mix((0.74, 0.82, 0.95), (0.98, 0.99, 1.0), smooth(0.25, 0.75, a))
        c = mix(c, (0.5, 0.64, 0.88), crack * 0.3)
        return c + (1.0,)
    cv.paint_rect(0, 0, 256, 256, f)
    cv.save(os.path.join(HERE, 'BackGround_IceMountain.png'))


def write_pool():
    # Caustics: the light lines where two periodic noise fields cross their middle value.
    n1 = Noise(51, 8)
    n2 = Noise(52, 8)
    rnd = random.Random(53)
    cv = Canvas(512, 512)

    def f(x, y):
        a = n1.fractal(x / 64.0, y / 64.0, 3)
        b = n2.fractal(x / 64.0 + 0.37, y / 64.0 + 0.61, 3)
        c1 = clamp(1 - abs(a - 0.5) / 0.045) ** 1.5
        c2 = clamp(1 - abs(b - 0.5) / 0.045) ** 1.5
        depth = 0.5 + 0.5 * n1.fractal(x / 128.0 + 0.2, y / 128.0, 2)
        base = mix((0.02, 0.16, 0.3), (0.05, 0.34, 0.5), depth)
        light = max(c1, c2) * 0.55 + c1 * c2 * 0.4
        return (clamp(base[0] + light * 0.55), clamp(base[1] + light * 0.8), clamp(base[2] + light * 0.85), 1.0)
    cv.paint_rect(0, 0, 512, 512, f)
    for _ in range(60):
        x, y = rnd.random() * 512, rnd.random() * 512
        for ox in (-512, 0, 512):
            for oy in (-512, 0, 512):
                cv.glow(x + ox, y + oy, 3.0, (0.9, 1.0, 1.0, 0.6), power=2.0)
    cv.save(os.path.join(HERE, 'BackGround_Default_Pool.png'))


if __name__ == '__main__':
    write_mesh()
    write_ice_texture()
    write_pool()
