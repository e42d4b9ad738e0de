#!/usr/bin/env python3
"""Writes the status pictures of the connection wizard into the "assets" bundle:

    vorlant/pending.gif   animated ring of dots, 12 frames, looping
    vorlant/success.png   green disc with a white check mark
    vorlant/failure.png   red disc with a white cross

All are 124 x 125 pixels on a transparent background, drawn here from circles and strokes with
the standard library only, and the same on every run.

    python3 tools/gen_status_pictures.py            # rewrites resources/assets/vorlant/
    python3 tools/gen_status_pictures.py --check    # exits 1 when a committed file differs
"""

import math
import pathlib
import struct
import sys
import zlib

from generated_files import write_or_check

WIDTH, HEIGHT = 124, 125
CX, CY = WIDTH / 2, HEIGHT / 2
SUPERSAMPLE = 4  # samples per pixel side for the anti-aliased pictures

DISC_RADIUS = 56
STROKE = 12
SUCCESS_GREEN = (0x2E, 0x9E, 0x4F)
FAILURE_RED = (0xD0, 0x3B, 0x3B)
WHITE = (0xFF, 0xFF, 0xFF)

SPINNER_DOTS = 12
SPINNER_RADIUS = 44
DOT_RADIUS = 8
SPINNER_HEAD = (0x1F, 0x6F, 0xB2)
SPINNER_TAIL = (0xD2, 0xE3, 0xF2)
FRAME_DELAY_CS = 8  # hundredths of a second per frame


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def sample_points(x, y):
    step = 1.0 / SUPERSAMPLE
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            yield x + (sx + 0.5) * step, y + (sy + 0.5) * step


def badge(color, strokes):
    """RGBA rows of a disc in `color` with white round-capped strokes (segments relative to the
    centre)."""
    segments = [(CX + ax, CY + ay, CX + bx, CY + by) for ax, ay, bx, by in strokes]
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            alpha = 0.0
            red = green = blue = 0.0
            for px, py in sample_points(x, y):
                if math.hypot(px - CX, py - CY) > DISC_RADIUS:
                    continue
                on_stroke = any(segment_distance(px, py, *s) <= STROKE / 2 for s in segments)
                r, g, b = WHITE if on_stroke else color
                alpha += 1
                red, green, blue = red + r, green + g, blue + b
            if alpha:
                row += bytes([round(red / alpha), round(green / alpha), round(blue / alpha),
                              round(255 * alpha / SUPERSAMPLE ** 2)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows):
    """An 8-bit RGBA PNG of the rows; the size is taken from them."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", len(rows[0]) // 4, len(rows), 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def lzw(indices, min_code_size):
    """GIF's variable-length LZW, packed into sub-blocks."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    bits = bytearray()
    value = length = 0

    def put(code, size):
        nonlocal value, length
        value |= code << length
        length += size
        while length >= 8:
            bits.append(value & 0xFF)
            value >>= 8
            length -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = fresh()
    put(clear, size)
    current = (indices[0],)
    for index in indices[1:]:
        candidate = current + (index,)
        if candidate in table:
            current = candidate
            continue
        put(table[current], size)
        if next_code < 4096:
            table[candidate] = next_code
            if next_code == 1 << size and size < 12:
                size += 1
            next_code += 1
        else:
            put(clear, size)
            table, next_code, size = fresh()
        current = (index,)
    put(table[current], size)
    put(end, size)
    if length:
        bits.append(value & 0xFF)
    blocks = bytearray([min_code_size])
    for start in range(0, len(bits), 255):
        part = bits[start:start + 255]
        blocks += bytes([len(part)]) + part
    return bytes(blocks + b"\x00")


def spinner_slots():
    """For each pixel, the dot covering at least half of it, or None."""
    centres = [(CX + SPINNER_RADIUS * math.sin(2 * math.pi * k / SPINNER_DOTS),
                CY - SPINNER_RADIUS * math.cos(2 * math.pi * k / SPINNER_DOTS)) for k in range(SPINNER_DOTS)]
    slots = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            slot = None
            for k, (dx, dy) in enumerate(centres):
                inside = sum(math.hypot(px - dx, py - dy) <= DOT_RADIUS for px, py in sample_points(x, y))
                if 2 * inside >= SUPERSAMPLE ** 2:
                    slot = k
                    break
            slots.append(slot)
    return slots


def pending_gif():
    # Palette: 0 transparent, then the dots from the head (1) to the tail; padded to 16 entries.
    shades = []
    for i in range(SPINNER_DOTS):
        t = i / (SPINNER_DOTS - 1)
        shades.append(tuple(round(h + (e - h) * t) for h, e in zip(SPINNER_HEAD, SPINNER_TAIL)))
    palette = [(0xFF, 0xFF, 0xFF)] + shades
    palette += [(0, 0, 0)] * (16 - len(palette))
    slots = spinner_slots()

    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF3, 0, 0)  # global table of 16 colours
    out += b"".join(bytes(c) for c in palette)
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop forever
    for frame in range(SPINNER_DOTS):
        indices = [0 if slot is None else 1 + (frame - slot) % SPINNER_DOTS for slot in slots]
        # Disposal 2: each frame starts from the transparent background.
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, FRAME_DELAY_CS, 0, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
        out += lzw(indices, 4)
    out += b"\x3B"
    return bytes(out)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent / "resources" / "assets" / "vorlant"
    arm = 22
    outputs = {
        root / "pending.gif": pending_gif(),
        root / "success.png": png(badge(SUCCESS_GREEN, [(-26, 2, -8, 20), (-8, 20, 26, -16)])),
        root / "failure.png": png(badge(FAILURE_RED, [(-arm, -arm, arm, arm), (-arm, arm, arm, -arm)])),
    }
    return write_or_check(outputs)


if __name__ == "__main__":
    sys.exit(main())
