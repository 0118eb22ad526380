#!/usr/bin/env python3
"""Writes the glyph image and glyph table of the block font of this test game (run once; both are
committed). Every glyph is a solid white block 8 high; widths differ so that texts of different
characters give different pixels."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

# code: width (the advance is the width + 1)
WIDTHS = {ord("A"): 3, ord("B"): 5, ord("."): 1, ord("-"): 2}
for d in range(10):
    WIDTHS[ord("0") + d] = 1 + d % 3
x = 1
rows = ["32 0 0 0 8 3 0"]
spans = []
for code in sorted(WIDTHS):
    w = WIDTHS[code]
    rows.append(f"{code} {x} 0 {w} 8 {w + 1} 0")
    spans.append((x, x + w))
    x += w + 1
width = x
write_png("images/blocks.png", width, 8,
          lambda px, py: (255, 255, 255, 255) if any(a <= px < b for a, b in spans) else (0, 0, 0, 0), level=6)
with open("images/blocks.txt", "w") as f:
    f.write("# code x y w h shift offset\n" + "\n".join(rows) + "\n")
