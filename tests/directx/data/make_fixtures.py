#!/usr/bin/env python3
"""Makes the encoded sound fixtures of the sound tests (run once; the outputs are committed).

Needs the Debian packages vorbis-tools (oggenc) and lame. Each fixture is a tone that changes
pitch every half second, so a position in the sound can be told from its samples.
"""
import math
import os
import struct
import subprocess
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))


def tone_wav(path, seconds, rate, channels):
    frames = int(seconds * rate)
    data = bytearray()
    for i in range(frames):
        step = int(i / (rate / 2))
        freq = 220.0 * (1.0 + 0.25 * (step % 8))
        v = int(12000 * math.sin(2 * math.pi * freq * i / rate))
        for c in range(channels):
            data += struct.pack('<h', v if c == 0 else -v)
    with wave.open(path, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        long_wav = os.path.join(tmp, 'long.wav')
        tone_wav(long_wav, 4.0, 22050, 1)
        subprocess.run(['oggenc', '-Q', '-q', '-1', '--serial', '1', '-o',
                        os.path.join(HERE, 'tone4s.ogg'), long_wav], check=True)
        mp3_wav = os.path.join(tmp, 'mp3.wav')
        tone_wav(mp3_wav, 4.0, 44100, 1)
        subprocess.run(['lame', '--quiet', '-b', '32', '--cbr', '-m', 'm', '--resample', '44.1', '--noreplaygain',
                        mp3_wav, os.path.join(HERE, 'tone4s.mp3')], check=True)
        short_wav = os.path.join(tmp, 'short.wav')
        tone_wav(short_wav, 0.5, 44100, 2)
        subprocess.run(['lame', '--quiet', '-b', '64', '--cbr', '--resample', '44.1', '--noreplaygain',
                        short_wav, os.path.join(HERE, 'short.mp3')], check=True)


if __name__ == '__main__':
    main()
