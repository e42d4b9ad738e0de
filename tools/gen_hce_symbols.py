#!/usr/bin/env python3
"""Writes the card pictures of the discovery view into the "assets" bundle:

    HCE_symbol_inactive.png   grey card: card emulation off or waiting for a reader
    HCE_symbol_active.png     blue card: a reader talks to the emulated card

Both are 196 x 128 pixels on a transparent background: a card with rounded corners, a contact
chip on its left and the contactless waves on its right, drawn here with the standard library
only, the same on every run.

    python3 tools/gen_hce_symbols.py            # rewrites the two files
    python3 tools/gen_hce_symbols.py --check    # exits 1 when a committed file differs
"""

import math
import pathlib
import sys

from gen_status_pictures import png, sample_points, segment_distance
from generated_files import write_or_check

WIDTH, HEIGHT = 196, 128
MARGIN = 3
CORNER = 14
CHIP = (30, 40, 70, 72)  # left, top, right, bottom
CHIP_CORNER = 6
CHIP_GOLD = (0xE2, 0xB6, 0x4C)
CHIP_LINE = (0x9C, 0x7A, 0x22)
WAVE_CENTRE = (118, 64)
WAVE_RADII = (14, 28, 42)
WAVE_HALF_ANGLE = math.radians(40)
WAVE_STROKE = 7
STRIPE_Y = (94, 100)  # the printed line under the chip

INACTIVE = {"body": (0xB9, 0xBD, 0xC3), "edge": (0x8A, 0x8F, 0x96), "ink": (0xF4, 0xF5, 0xF6)}
ACTIVE = {"body": (0x2F, 0x6D, 0xB5), "edge": (0x1D, 0x4A, 0x80), "ink": (0xFF, 0xFF, 0xFF)}


def in_rounded_rect(px, py, left, top, right, bottom, radius):
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    return left <= px <= right and top <= py <= bottom and math.hypot(px - cx, py - cy) <= radius


def on_wave(px, py):
    wx, wy = WAVE_CENTRE
    distance = math.hypot(px - wx, py - wy)
    angle = math.atan2(py - wy, px - wx)
    for radius in WAVE_RADII:
        if abs(angle) <= WAVE_HALF_ANGLE and abs(distance - radius) <= WAVE_STROKE / 2:
            return True
        for sign in (-1, 1):  # round caps
            ex = wx + radius * math.cos(sign * WAVE_HALF_ANGLE)
            ey = wy + radius * math.sin(sign * WAVE_HALF_ANGLE)
            if math.hypot(px - ex, py - ey) <= WAVE_STROKE / 2:
                return True
    return False


def on_chip_line(px, py):
    left, top, right, bottom = CHIP
    mid_x, mid_y = (left + right) / 2, (top + bottom) / 2
    lines = [(left, mid_y, right, mid_y), (mid_x, top, mid_x, bottom)]
    return any(segment_distance(px, py, *line) <= 1.0 for line in lines)


def colour_at(px, py, palette):
    """The colour of one sample, or None outside the card."""
    outer = (MARGIN, MARGIN, WIDTH - MARGIN, HEIGHT - MARGIN)
    if not in_rounded_rect(px, py, *outer, CORNER):
        return None
    if not in_rounded_rect(px, py, outer[0] + 3, outer[1] + 3, outer[2] - 3, outer[3] - 3, CORNER - 3):
        return palette["edge"]
    if in_rounded_rect(px, py, *CHIP, CHIP_CORNER):
        return CHIP_LINE if on_chip_line(px, py) else CHIP_GOLD
    if on_wave(px, py):
        return palette["ink"]
    if STRIPE_Y[0] <= py <= STRIPE_Y[1] and CHIP[0] <= px <= WIDTH - 40:
        return palette["edge"]
    return palette["body"]


def card(palette):
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            samples = [c for c in (colour_at(px, py, palette) for px, py in sample_points(x, y)) if c]
            if not samples:
                row += bytes(4)
                continue
            n = len(samples)
            row += bytes([round(sum(c[0] for c in samples) / n), round(sum(c[1] for c in samples) / n),
                          round(sum(c[2] for c in samples) / n), round(255 * n / 16)])
        rows.append(bytes(row))
    return rows


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "resources" / "assets"
    outputs = {
        root / "HCE_symbol_inactive.png": png(card(INACTIVE)),
        root / "HCE_symbol_active.png": png(card(ACTIVE)),
    }
    return write_or_check(outputs)


if __name__ == "__main__":
    sys.exit(main())
