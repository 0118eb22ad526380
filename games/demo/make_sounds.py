#!/usr/bin/env python3
"""Writes the demo's sound (run once; the WAV file is committed): a short falling blip, 16-bit
mono at 22050 Hz, played when a ball bounces off the border."""
import math
import os
import struct

RATE = 22050


def bounce():
    samples = []
    length = int(RATE * 0.09)
    for i in range(length):
        t = i / RATE
        frequency = 880 - 4000 * t  # falls from 880 Hz
        envelope = (1 - i / length) ** 2
        samples.append(int(12000 * envelope * math.sin(2 * math.pi * frequency * t)))
    return samples


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", s) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as out:
        out.write(header + data)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(here, "sounds"), exist_ok=True)
    write_wav(os.path.join(here, "sounds", "bounce.wav"), bounce())
