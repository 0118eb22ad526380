#!/usr/bin/env python3
"""The Ogg tone was heard: level.wav holds one sound. Usage: check.py <game directory>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wave_check  # noqa: E402

if __name__ == "__main__":
    sys.exit(wave_check.main(["wave_check.py", "heard", os.path.join(sys.argv[1], "level.wav"), "1"]))
