"""Writes the -playback recording of builtins_services: in step 1 the mouse rests at (50, 60); in
step 2 it is at (70, 80), cursor (7, 9), with the left button going down. The record layout is
input_playback's (see its input.py)."""
import struct
import sys


def record(cursor=(0, 0), mouse=(0, 0), left=False):
    out = struct.pack("<H", 0) + struct.pack("<1025H", *([0] * 1025))
    out += struct.pack("<ii", 0, 0) + bytes(256 * 3)
    button = 1 if left else 0
    out += struct.pack("<5i", button, 0, 0, 0, 0) + struct.pack("<5i", button, 0, 0, 0, 0)
    flags = bytes([1 if left else 0] + [0] * 14)
    out += flags + bytes(15) + flags
    out += bytes(5) + bytes(5)
    out += struct.pack("<iiii", cursor[0], cursor[1], mouse[0], mouse[1])
    assert len(out) == 2939
    return out


with open(sys.argv[1], "wb") as f:
    f.write(record(mouse=(50, 60)))
    f.write(record(cursor=(7, 9), mouse=(70, 80), left=True))
    f.write(b"\x01" * 10)  # a short last record: the end of the recording
