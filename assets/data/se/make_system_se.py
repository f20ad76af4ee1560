#!/usr/bin/env python3
"""Synthesizes the engine's system sound effects into assets/game/se/ (run once; the outputs are
committed). Short 8-bit mono WAVE files at 22050 Hz: tones, sweeps and noise bursts, each with a
fast attack and a decaying tail.
"""
import math
import os
import struct

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'game', 'se')


class Noise:
    def __init__(self, seed):
        self.x = seed

    def next(self):
        self.x = (self.x * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.x >> 8) / float(1 << 22) - 1.0


def render(seconds, voice, decay=6.0, level=0.8):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, i / 40.0) * math.exp(-decay * t / seconds)
        out.append(max(-1.0, min(1.0, voice(t, i) * env * level)))
    return out


def square(freq):
    return lambda t, i: 1.0 if math.sin(2 * math.pi * freq(t) * t) >= 0 else -1.0


def sine(freq):
    phase = [0.0]

    def v(t, i):
        phase[0] += 2 * math.pi * freq(t) / RATE
        return math.sin(phase[0])
    return v


def noise(seed, lowpass):
    n = Noise(seed)
    last = [0.0]

    def v(t, i):
        a = lowpass(t)
        last[0] = last[0] + a * (n.next() - last[0])
        return last[0] * 2.0
    return v


def mix(*voices):
    return lambda t, i: sum(v(t, i) for v in voices) / len(voices)


def write(name, samples):
    data = bytes(max(0, min(255, int(round(128 + s * 127)))) for s in samples)
    fmt = struct.pack('<HHIIHH', 1, 1, RATE, RATE, 1, 8)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    if len(data) % 2:
        body += b'\0'
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def main():
    os.makedirs(OUT, exist_ok=True)
    write('sePlayerShot01.wav', render(0.06, square(lambda t: 1800 - 6000 * t), level=0.35))
    write('sePlayerSpellCard.wav', render(0.8, mix(sine(lambda t: 300 + 900 * t), noise(1, lambda t: 0.3)), decay=3))
    write('sePlayerCollision.wav', render(0.5, mix(square(lambda t: 600 - 900 * t), noise(2, lambda t: 0.5)), decay=4))
    write('seBomb_SoranA.wav', render(0.9, noise(3, lambda t: 0.08 + 0.1 * t), decay=3))
    write('seBomb_SoranB.wav', render(0.9, mix(noise(4, lambda t: 0.05), sine(lambda t: 80)), decay=3))
    write('seBomb_TelviaA.wav', render(0.7, mix(sine(lambda t: 900 - 600 * t), noise(5, lambda t: 0.2)), decay=4))
    write('seBomb_TelviaA_Star.wav', render(0.2, sine(lambda t: 1500 + 2000 * t), level=0.5))
    write('seBomb_TelviaB.wav', render(0.9, noise(6, lambda t: 0.15 - 0.1 * t), decay=2.5))
    write('seEnemyExplode01.wav', render(0.35, noise(7, lambda t: 0.35 - 0.5 * t), decay=5))
    write('seExplode01.wav', render(0.6, noise(8, lambda t: 0.2), decay=4))
    write('seGraze.wav', render(0.05, noise(9, lambda t: 0.9), level=0.4))
    write('seScore.wav', render(0.08, square(lambda t: 2400), level=0.25))
    write('se1UP.wav', render(0.5, square(lambda t: [523, 659, 784, 1047][min(3, int(t / 0.12))]), decay=2, level=0.4))
    write('seUseSpellCard.wav', render(0.6, mix(sine(lambda t: 200 + 1200 * t), sine(lambda t: 300 + 1800 * t)), decay=3))
    write('seGetSpellCardBonus.wav', render(0.7, sine(lambda t: [784, 1047, 1319, 1568][min(3, int(t / 0.1))]), decay=2.5, level=0.6))
    write('seSuperNaturalBorder1.wav', render(0.8, mix(sine(lambda t: 1200 - 800 * t), noise(10, lambda t: 0.1)), decay=3))
    write('seSuperNaturalBorder2.wav', render(0.5, mix(noise(11, lambda t: 0.6), sine(lambda t: 2000 - 2500 * t)), decay=4))


if __name__ == '__main__':
    main()
