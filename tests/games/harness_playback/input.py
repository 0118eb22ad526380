"""Writes the input recording the runner passes with -playback: here four marker bytes."""
import sys

with open(sys.argv[1], "wb") as f:
    f.write(bytes([0x51, 0x58, 0x00, 0x07]))
