#!/usr/bin/env python3
"""Writes the maker's logo of the about box into the "assets" bundle:

    corp_logo.gif   a blue disc with a white "V" on a transparent background, 96 x 96 pixels

Drawn here from a circle and two strokes with the standard library only, the same on every run.

    python3 tools/gen_corp_logo.py            # rewrites resources/assets/corp_logo.gif
    python3 tools/gen_corp_logo.py --check    # exits 1 when the committed file differs
"""

import math
import pathlib
import struct
import sys

from gen_status_pictures import lzw, sample_points, segment_distance, SUPERSAMPLE
from generated_files import write_or_check

SIZE = 96
CENTRE = SIZE / 2
DISC_RADIUS = 44
STROKE = 11
BLUE = (0x1F, 0x4E, 0x8C)
WHITE = (0xFF, 0xFF, 0xFF)
# The "V": two strokes meeting at the bottom, relative to the centre.
STROKES = [(-20, -18, 0, 20), (0, 20, 20, -18)]

# Palette: 0 transparent, 1 blue, 2 white; a GIF table has a power-of-two size.
PALETTE = [(0xFF, 0xFF, 0xFF), BLUE, WHITE, (0, 0, 0)]


def pixel_index(x, y):
    """The colour covering most of the pixel: transparent, disc or stroke."""
    segments = [(CENTRE + ax, CENTRE + ay, CENTRE + bx, CENTRE + by) for ax, ay, bx, by in STROKES]
    disc = stroke = 0
    for px, py in sample_points(x, y):
        if math.hypot(px - CENTRE, py - CENTRE) > DISC_RADIUS:
            continue
        if any(segment_distance(px, py, *s) <= STROKE / 2 for s in segments):
            stroke += 1
        else:
            disc += 1
    if 2 * (disc + stroke) < SUPERSAMPLE ** 2:
        return 0
    return 2 if stroke >= disc else 1


def logo_gif():
    indices = [pixel_index(x, y) for y in range(SIZE) for x in range(SIZE)]
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0xF1, 0, 0)  # global table of 4 colours
    out += b"".join(bytes(c) for c in PALETTE)
    out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x01, 0, 0, 0)  # index 0 is transparent
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    out += lzw(indices, 2)
    out += b"\x3B"
    return bytes(out)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "resources" / "assets"
    return write_or_check({root / "corp_logo.gif": logo_gif()})


if __name__ == "__main__":
    sys.exit(main())
