#!/usr/bin/env python3
"""Reads mix.wav, which OpenAL Soft's wave back end wrote while the game ran, and checks what
each of its twelve tones shows of the setting made before it (see code/ctrl_step.qxs).
Usage: check.py <game directory>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from wave_check import frequency, read_wav, rms, spans  # noqa: E402

NAMES = ["plain", "audio_master_gain", "audio_sound_gain", "audio_sound_pitch", "emitter e0",
         "audio_emitter_gain", "audio_emitter_pitch", "audio_emitter_falloff", "audio_emitter_velocity",
         "audio_listener_position", "audio_listener_velocity", "audio_music_gain"]


def main():
    left, right, rate = read_wav(os.path.join(sys.argv[1], "mix.wav"))
    tones = {}
    for name, (a, b) in zip(NAMES, spans(left, right, rate)):
        tones[name] = {"left": rms(left[a:b]), "right": rms(right[a:b]), "seconds": (b - a) / rate,
                       "hz": frequency(left[a:b], rate)}
        tones[name]["level"] = ((tones[name]["left"] ** 2 + tones[name]["right"] ** 2) / 2) ** 0.5
    for name, t in tones.items():
        print(f"{name}: " + ", ".join(f"{k} {v:.4f}" for k, v in t.items()))
    if len(tones) != len(NAMES) or len(spans(left, right, rate)) != len(NAMES):
        sys.exit(f"expected {len(NAMES)} tones, heard {len(spans(left, right, rate))}")
    failures = []

    def near(name, what, got, want, within=0.1):
        if abs(got - want) > within * abs(want):
            failures.append(f"{name}: {what} {got:.4f}, want {want:.4f}")

    plain, e0 = tones["plain"], tones["emitter e0"]
    near("audio_master_gain", "level", tones["audio_master_gain"]["level"], plain["level"] / 2)
    near("audio_sound_gain", "level", tones["audio_sound_gain"]["level"], plain["level"] / 2)
    near("audio_sound_pitch", "frequency", tones["audio_sound_pitch"]["hz"], plain["hz"] * 2)
    near("audio_sound_pitch", "length", tones["audio_sound_pitch"]["seconds"], plain["seconds"] / 2, 0.2)
    near("audio_emitter_gain", "level", tones["audio_emitter_gain"]["level"], e0["level"] / 2)
    near("audio_emitter_pitch", "frequency", tones["audio_emitter_pitch"]["hz"], e0["hz"] * 2)
    near("audio_emitter_falloff", "level", tones["audio_emitter_falloff"]["level"], e0["level"] / 2)
    near("audio_emitter_velocity", "frequency", tones["audio_emitter_velocity"]["hz"], e0["hz"] * 2)
    if not e0["left"] > 1.2 * e0["right"]:
        failures.append(f"emitter e0 at x = +100 is not louder on the left: {e0['left']:.4f} against {e0['right']:.4f}")
    at = tones["audio_listener_position"]
    near("audio_listener_position", "right level", at["right"], at["left"], 0.05)
    near("audio_listener_velocity", "frequency", tones["audio_listener_velocity"]["hz"], e0["hz"] * 1.5)
    near("audio_music_gain", "level", tones["audio_music_gain"]["level"], plain["level"] / 2)
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
