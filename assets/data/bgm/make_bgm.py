#!/usr/bin/env python3
"""Synthesizes the default background music "bgm\\bgm.wav" into assets/game/bgm/ (run once; the
output is committed): the music of every script without a "#BGM" line, played in an endless loop.

A 16-bar piece in A minor at 150 beats a minute (25.6 s), 16-bit mono PCM at 22050 Hz: drums,
a bass line, a pad, an arpeggio and a lead. Every note's tail that runs past the end is added to
the beginning, so the loop joins without a click. The file stays well below the 2,000,000 bytes
from which the engine would stream a WAVE file instead of holding it whole.
"""
import math
import os
import struct

RATE = 22050
BPM = 150.0
BEAT = 60.0 / BPM
BARS = 16
LENGTH = int(round(BARS * 4 * BEAT * RATE))
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'game', 'bgm')

NOTE = {'C': 0, 'D': 2, 'E': 4, 'F': 5, 'G': 7, 'A': 9, 'B': 11}


def freq(name):
    """'A4', 'C#5', 'Bb3' -> Hz."""
    n = NOTE[name[0]]
    rest = name[1:]
    if rest[0] == '#':
        n += 1
        rest = rest[1:]
    elif rest[0] == 'b':
        n -= 1
        rest = rest[1:]
    midi = 12 * (int(rest) + 1) + n
    return 440.0 * 2 ** ((midi - 69) / 12.0)


class Rand:
    def __init__(self, seed):
        self.x = seed

    def next(self):
        self.x = (self.x * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.x >> 8) / float(1 << 22) - 1.0


BUF = [0.0] * LENGTH


def add(start, samples, gain):
    for i, s in enumerate(samples):
        BUF[(start + i) % LENGTH] += s * gain


def envelope(n, attack, release, sustain=1.0, decay=0.0):
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    d = int(decay * RATE)
    out = []
    for i in range(n + r):
        if i < a:
            e = i / a
        elif i < a + d:
            e = 1.0 - (1.0 - sustain) * (i - a) / max(1, d)
        elif i < n:
            e = sustain
        else:
            e = sustain * (1.0 - (i - n) / r)
        out.append(e)
    return out


def tone(f, seconds, wave, attack=0.005, release=0.05, sustain=1.0, decay=0.0, vibrato=0.0, cutoff=1.0):
    n = int(seconds * RATE)
    env = envelope(n, attack, release, sustain, decay)
    out = []
    phase = 0.0
    lp = 0.0
    for i, e in enumerate(env):
        t = i / RATE
        fm = f * (1.0 + vibrato * math.sin(2 * math.pi * 5.5 * t) * min(1.0, t / 0.25))
        phase += fm / RATE
        p = phase % 1.0
        if wave == 'square':
            v = 1.0 if p < 0.5 else -1.0
        elif wave == 'pulse':
            v = 1.0 if p < 0.25 else -1.0
        elif wave == 'saw':
            v = 2.0 * p - 1.0
        elif wave == 'tri':
            v = 4.0 * abs(p - 0.5) - 1.0
        else:
            v = math.sin(2 * math.pi * p)
        lp += cutoff * (v - lp)
        out.append(lp * e)
    return out


def kick():
    n = int(0.22 * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 45 + 110 * math.exp(-t * 30)
        phase += f / RATE
        out.append(math.sin(2 * math.pi * phase) * math.exp(-t * 14))
    return out


def snare(rnd):
    n = int(0.18 * RATE)
    out = []
    lp = 0.0
    for i in range(n):
        t = i / RATE
        lp += 0.55 * (rnd.next() - lp)
        out.append((lp * 0.8 + 0.35 * math.sin(2 * math.pi * 190 * t)) * math.exp(-t * 22))
    return out


def hat(rnd, open_=False):
    n = int((0.12 if open_ else 0.04) * RATE)
    out = []
    last = 0.0
    for i in range(n):
        t = i / RATE
        x = rnd.next()
        out.append((x - last) * math.exp(-t * (25 if open_ else 90)))
        last = x
    return out


# Chords per bar (root for the bass, tones for the pad and the arpeggio).
CHORDS = [
    ('A2', ['A3', 'C4', 'E4']), ('F2', ['F3', 'A3', 'C4']), ('G2', ['G3', 'B3', 'D4']), ('E2', ['E3', 'G3', 'B3']),
    ('A2', ['A3', 'C4', 'E4']), ('F2', ['F3', 'A3', 'C4']), ('G2', ['G3', 'B3', 'D4']), ('E2', ['E3', 'G#3', 'B3']),
    ('F2', ['F3', 'A3', 'C4']), ('G2', ['G3', 'B3', 'D4']), ('A2', ['A3', 'C4', 'E4']), ('A2', ['A3', 'C4', 'E4']),
    ('D2', ['D3', 'F3', 'A3']), ('E2', ['E3', 'G3', 'B3']), ('F2', ['F3', 'A3', 'C4']), ('E2', ['E3', 'G#3', 'B3']),
]

# The lead: (bar, beat, note, beats); beats may be fractions.
MELODY = [
    (0, 0, 'E5', 1), (0, 1, 'A5', 1), (0, 2, 'C6', 1.5), (0, 3.5, 'B5', 0.5),
    (1, 0, 'A5', 1), (1, 1, 'F5', 1), (1, 2, 'A5', 2),
    (2, 0, 'G5', 1), (2, 1, 'B5', 1), (2, 2, 'D6', 1.5), (2, 3.5, 'C6', 0.5),
    (3, 0, 'B5', 3), (3, 3, 'G5', 1),
    (4, 0, 'E5', 1), (4, 1, 'A5', 1), (4, 2, 'C6', 1.5), (4, 3.5, 'D6', 0.5),
    (5, 0, 'E6', 1), (5, 1, 'C6', 1), (5, 2, 'A5', 2),
    (6, 0, 'B5', 1), (6, 1, 'D6', 1), (6, 2, 'G5', 1), (6, 3, 'B5', 1),
    (7, 0, 'G#5', 2), (7, 2, 'B5', 1), (7, 3, 'E5', 1),
    (8, 0, 'F5', 1.5), (8, 1.5, 'A5', 0.5), (8, 2, 'C6', 2),
    (9, 0, 'D6', 1.5), (9, 1.5, 'C6', 0.5), (9, 2, 'B5', 2),
    (10, 0, 'C6', 1), (10, 1, 'B5', 1), (10, 2, 'A5', 1), (10, 3, 'E5', 1),
    (11, 0, 'A5', 3), (11, 3, 'C6', 1),
    (12, 0, 'D6', 1.5), (12, 1.5, 'F6', 0.5), (12, 2, 'E6', 1), (12, 3, 'D6', 1),
    (13, 0, 'E6', 1.5), (13, 1.5, 'D6', 0.5), (13, 2, 'B5', 2),
    (14, 0, 'C6', 1), (14, 1, 'A5', 1), (14, 2, 'F5', 1), (14, 3, 'A5', 1),
    (15, 0, 'G#5', 2), (15, 2, 'B5', 1), (15, 3, 'E5', 1),
]


def at(bar, beat):
    return int(round((bar * 4 + beat) * BEAT * RATE))


def main():
    rnd = Rand(9)
    k, s = kick(), snare(rnd)
    for bar in range(BARS):
        root, tones = CHORDS[bar]
        # Drums: kick on 1 and 3 (and the last eighth), snare on 2 and 4, hats on the eighths.
        for b in (0, 2, 3.5):
            add(at(bar, b), k, 0.55)
        for b in (1, 3):
            add(at(bar, b), s, 0.32)
        for e in range(8):
            add(at(bar, e * 0.5), hat(rnd, open_=(e == 7)), 0.10 if e % 2 else 0.07)
        # Bass: eighths on the root, the octave on the off-beats.
        for e in range(8):
            f = freq(root) * (2 if e % 2 else 1)
            add(at(bar, e * 0.5), tone(f, BEAT * 0.45, 'saw', release=0.03, cutoff=0.18), 0.22)
        # Pad: the chord held for the bar.
        for nme in tones:
            f = freq(nme)
            for det in (0.996, 1.004):
                add(at(bar, 0), tone(f * det, 4 * BEAT, 'saw', attack=0.25, release=0.3, cutoff=0.05), 0.045)
        # Arpeggio: sixteenths up and down the chord, an octave up.
        seq = tones + [tones[1]] + [tones[0]] + tones[1:] + [tones[2]]
        for q in range(16):
            nme = seq[q % len(seq)]
            add(at(bar, q * 0.25), tone(freq(nme) * 2, BEAT * 0.2, 'tri', release=0.04, decay=0.05, sustain=0.4),
                0.07)
    for (bar, beat, nme, beats) in MELODY:
        add(at(bar, beat), tone(freq(nme), beats * BEAT * 0.92, 'pulse', attack=0.01, release=0.12, decay=0.12,
                                sustain=0.75, vibrato=0.006, cutoff=0.35), 0.16)
    peak = max(abs(v) for v in BUF) or 1.0
    gain = 0.7 / peak
    data = bytearray()
    for v in BUF:
        x = math.tanh(v * gain * 1.1) / math.tanh(1.1)
        data += struct.pack('<h', int(round(max(-1.0, min(1.0, x)) * 32767)))
    os.makedirs(OUT, exist_ok=True)
    fmt = struct.pack('<HHIIHH', 1, 1, RATE, RATE * 2, 2, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + bytes(data)
    path = os.path.join(OUT, 'bgm.wav')
    with open(path + '.tmp', 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)
    os.replace(path + '.tmp', path)


if __name__ == '__main__':
    main()
