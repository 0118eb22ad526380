#!/usr/bin/env python3
"""Reads mix.wav, which OpenAL Soft's wave back end wrote while the game ran, and checks its four
tones: the plain one, one at sound_volume 0.5 and one at sound_global_volume 0.5 half as loud,
and the loop that sound_fade turns down to a quarter within a step, a quarter as loud in its
second half.
Usage: check.py <game directory>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from wave_check import read_wav, rms, spans  # noqa: E402


def main():
    left, right, rate = read_wav(os.path.join(sys.argv[1], "mix.wav"))
    found = spans(left, right, rate)
    levels = [rms(left[a:b]) for a, b in found]
    print("tones (seconds, left RMS):", [(round((b - a) / rate, 2), round(l, 4)) for (a, b), l in zip(found, levels)])
    if len(found) != 4:
        sys.exit(f"expected 4 tones, heard {len(found)}")
    a, b = found[3]
    faded = rms(left[(a + b) // 2:b])
    failures = [f"{name}: {got:.4f}, want {want:.4f}"
                for name, got, want in [("sound_volume", levels[1], levels[0] / 2),
                                        ("sound_global_volume", levels[2], levels[0] / 2),
                                        ("sound_fade", faded, levels[0] / 4)]
                if abs(got - want) > 0.1 * want]
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
