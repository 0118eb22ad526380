#!/usr/bin/env python3
"""Reads level.wav, which OpenAL Soft's wave back end wrote while the game ran, and checks its
two tones: the plain play as loud in both channels, the play at x = +100 louder on the left.
Usage: check.py <game directory>"""
import array
import math
import os
import struct
import sys


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("level.wav is not a WAV file")
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]  # the sub-format's first word
            fmt = (tag, channels, rate, bits)
        elif kind == b"data":
            samples = body
            break
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        sys.exit("level.wav has no format or no data")
    tag, channels, rate, bits = fmt
    if channels != 2:
        sys.exit(f"level.wav has {channels} channels, not 2")
    if tag == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(samples[:len(samples) // 4 * 4])
    elif tag == 1 and bits == 16:
        values = array.array("h")
        values.frombytes(samples[:len(samples) // 2 * 2])
        values = [v / 32768.0 for v in values]
    else:
        sys.exit(f"level.wav: sample format {tag}/{bits} bits not read here")
    return list(values[0::2]), list(values[1::2]), rate


def bursts(left, right, rate):
    """(left RMS, right RMS) of each stretch of 10 ms windows where either channel sounds."""
    window = rate // 100
    found, current = [], None
    for start in range(0, len(left) - window + 1, window):
        l = math.sqrt(sum(v * v for v in left[start:start + window]) / window)
        r = math.sqrt(sum(v * v for v in right[start:start + window]) / window)
        if max(l, r) > 0.01:
            current = current or [0.0, 0.0, 0]
            current[0] += l * l
            current[1] += r * r
            current[2] += 1
        elif current is not None:
            found.append(current)
            current = None
    if current is not None:
        found.append(current)
    return [(math.sqrt(a / n), math.sqrt(b / n)) for a, b, n in found if n >= 5]


def main():
    left, right, rate = read_wav(os.path.join(sys.argv[1], "level.wav"))
    tones = bursts(left, right, rate)
    print("tones (left RMS, right RMS):", [(round(l, 4), round(r, 4)) for l, r in tones])
    if len(tones) != 2:
        sys.exit(f"expected 2 tones, heard {len(tones)}")
    (l1, r1), (l2, r2) = tones
    if abs(l1 - r1) > 0.02 * max(l1, r1):
        sys.exit(f"the plain play is not as loud on both sides: {l1:.4f} against {r1:.4f}")
    if not l2 > 1.2 * r2:
        sys.exit(f"the play at x = +100 is not louder on the left: {l2:.4f} against {r2:.4f}")


if __name__ == "__main__":
    main()
