#!/usr/bin/env python3
"""The levels of a WAV file that OpenAL Soft's wave back end wrote while a game ran (the game's
env.txt sets ALSOFT_DRIVERS=wave and ALSOFT_CONF to an alsoft.conf naming the file). Imported by
the folders' check.py, or run as

  wave_check.py heard <wav file> [<least number of sounds>]
      The file must hold at least that many sounds (default 1), each a stretch of at least 50 ms
      louder than silence in either channel: a game that should be heard was not silent.

Exit status: 0 when heard, 1 otherwise (the reason on stderr), 2 on bad usage."""
import array
import math
import struct
import sys


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path} is not a WAV file")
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
        sys.exit(f"{path} has no format or no data")
    tag, channels, rate, bits = fmt
    if channels != 2:
        sys.exit(f"{path} has {channels} channels, not 2")
    if tag == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(samples[:len(samples) // 4 * 4])
    elif tag == 1 and bits == 16:
        values = array.array("h")
        values.frombytes(samples[:len(samples) // 2 * 2])
        values = [v / 32768.0 for v in values]
    else:
        sys.exit(f"{path}: sample format {tag}/{bits} bits not read here")
    return list(values[0::2]), list(values[1::2]), rate


def rms(values):
    return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0


def spans(left, right, rate):
    """(first, end) sample indices of each stretch of at least five 10 ms windows where either
    channel sounds."""
    window = rate // 100
    found, first, end = [], None, 0
    for start in range(0, len(left) - window + 1, window):
        if max(rms(left[start:start + window]), rms(right[start:start + window])) > 0.01:
            first, end = start if first is None else first, start + window
        elif first is not None:
            found.append((first, end))
            first = None
    if first is not None:
        found.append((first, end))
    return [(a, b) for a, b in found if b - a >= 5 * window]


def bursts(left, right, rate):
    """(left RMS, right RMS) of each sounding stretch (spans)."""
    return [(rms(left[a:b]), rms(right[a:b])) for a, b in spans(left, right, rate)]


def frequency(values, rate):
    """The frequency of a tone: half the number of sign changes a second, between the first and
    the last change."""
    changes = [i for i in range(1, len(values)) if (values[i - 1] < 0) != (values[i] < 0)]
    return (len(changes) - 1) / 2 / ((changes[-1] - changes[0]) / rate) if len(changes) > 1 else 0.0


def main(argv):
    if len(argv) not in (3, 4) or argv[1] != "heard":
        sys.stderr.write(__doc__ + "\n")
        return 2
    least = int(argv[3]) if len(argv) == 4 else 1
    left, right, rate = read_wav(argv[2])
    sounds = bursts(left, right, rate)
    print("sounds heard (left RMS, right RMS):", [(round(l, 4), round(r, 4)) for l, r in sounds])
    if len(sounds) < least:
        sys.stderr.write(f"{argv[2]}: {len(sounds)} sounds heard, expected at least {least} ({len(left)} frames, silent)\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
