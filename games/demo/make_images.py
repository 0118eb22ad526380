#!/usr/bin/env python3
"""Writes the demo's pixel-art PNG images (run once; the images are committed)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "gamepack"))
from png_writer import write_png  # noqa: E402

CLEAR = (0, 0, 0, 0)


def grass(x, y):
    # Two greens in a soft checker with a few lighter blades.
    base = (58, 140, 62) if ((x // 16) + (y // 16)) % 2 == 0 else (52, 128, 56)
    if (x * 7 + y * 13) % 29 == 0:
        return (90, 180, 80, 255)
    return base + (255,)


def tileset(x, y):
    # Left 32 x 32: a stone block; right 32 x 32: a flower on a clear ground.
    if x < 32:
        edge = x in (0, 31) or y in (0, 31)
        shade = 150 + ((x * 3 + y * 5) % 7) * 6
        return (90, 90, 100, 255) if edge else (shade, shade, shade + 10, 255)
    fx, fy = x - 48, y - 16
    d = math.hypot(fx, fy)
    if d < 4:
        return (250, 220, 40, 255)
    angle = math.atan2(fy, fx)
    if d < 4 + 7 * abs(math.cos(2.5 * angle)):
        return (235, 90, 160, 255)
    return CLEAR


def ball(x, y):
    # Four frames of 16 x 16: a ball with a highlight that turns around it.
    frame, fx = divmod(x, 16)
    cx, cy = fx - 7.5, y - 7.5
    if math.hypot(cx, cy) > 7.5:
        return CLEAR
    a = frame * math.pi / 2
    hx, hy = 3.5 * math.cos(a), 3.5 * math.sin(a)
    if math.hypot(cx - hx, cy - hy) < 2.2:
        return (255, 255, 255, 255)
    return (220, 60, 40, 255) if (fx + y) % 2 else (200, 50, 35, 255)


def player(x, y):
    # Two frames of 24 x 24: a blue robot whose eyes blink.
    frame, fx = divmod(x, 24)
    if not (3 <= fx <= 20 and 2 <= y <= 21):
        return CLEAR
    if 6 <= y <= 9 and (7 <= fx <= 9 or 14 <= fx <= 16):
        return (255, 255, 255, 255) if frame == 0 else (40, 60, 140, 255)
    if y >= 15 and 8 <= fx <= 15 and y <= 16:
        return (240, 200, 60, 255)
    return (60, 110, 220, 255)


write_png("images/bg_grass.png", 32, 32, grass)
write_png("images/bg_tileset.png", 64, 32, tileset)
write_png("images/spr_ball.png", 64, 16, ball)
write_png("images/spr_player.png", 48, 24, player)
