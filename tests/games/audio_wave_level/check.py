#!/usr/bin/env python3
"""Reads level.wav, which OpenAL Soft's wave back end wrote while the game ran, and checks its
two tones: the plain play as loud in both channels, the play at x = +100 louder on the left.
Usage: check.py <game directory>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from wave_check import bursts, read_wav  # noqa: E402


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
