#!/usr/bin/env python3
"""Writes datafiles/dot.png and expected_files/: a 4 x 4 image, red in its left half and blue in
its right, with one half-clear green pixel at (3, 3); that image saved back (saved.png), two of it
side by side (strip.png), the 8 x 2 gradient from black to white (gradient.png), the surface cleared
to half-clear yellow (surface.png), and the screen's grabs: the two images' top three rows side by
side on black (screen.png) and the gradient as drawn (screen_gradient.png)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

RED, BLUE, GREEN_HALF = (255, 0, 0, 255), (0, 0, 255, 255), (0, 255, 0, 128)


def dot(x, y):
    if (x, y) == (3, 3):
        return GREEN_HALF
    return RED if x < 2 else BLUE


def grey(x, y):
    v = round(255 * x / 8)  # halves to even, as the gradient rounds
    return (v, v, v, 255)


here = os.path.dirname(os.path.abspath(__file__))
write_png(os.path.join(here, "datafiles", "dot.png"), 4, 4, dot)
out = os.path.join(here, "expected_files")
write_png(os.path.join(out, "saved.png"), 4, 4, dot)
write_png(os.path.join(out, "strip.png"), 8, 4, lambda x, y: dot(x % 4, y))
write_png(os.path.join(out, "gradient.png"), 8, 2, grey)
write_png(os.path.join(out, "surface.png"), 2, 2, lambda x, y: (255, 255, 0, 128))
write_png(os.path.join(out, "screen.png"), 8, 3, lambda x, y: dot(x % 4, y))
write_png(os.path.join(out, "screen_gradient.png"), 8, 2, grey)
