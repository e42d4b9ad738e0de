#!/usr/bin/env python3
"""Writes the "fw" bundle: the MCU firmware image of the virtual evaluation board
(quorvane.srec) and the two empty images of the wireless-charging boards.

The image is a Motorola S-record file (S0 header, S3 data records of mostly 16 bytes, S7 end,
lines ending in CR LF) of about 1,600 blocks of 128 bytes in the application area 0x10000 to
0x7FFFF, with a gap inside it, a few records just outside the area (which the tool skips), and
the virtual board's version marker "KVOFWVER:1.5.0" followed by a NUL. The content is
pseudo-random and the same on every run.

    python3 tools/gen_fw_image.py            # rewrites resources/fw/
    python3 tools/gen_fw_image.py --check    # exits 1 when a committed file differs
"""

import pathlib
import sys

from generated_files import write_or_check

FW_VERSION = "1.5.0"
VERSION_MARKER = b"KVOFWVER:" + FW_VERSION.encode("ascii") + b"\x00"
MARKER_OFFSET = 0x400  # from the start of the application area

APP_START = 0x10000
APP_END = 0x80000
BLOCK = 128
RECORD_DATA = 16

# Application segments (start, length in bytes); the gap between them is never written. The last
# record of each segment is short, so its block ends in erased bytes (0xFF).
SEGMENTS = [
    (APP_START, 1200 * BLOCK - 8),
    (APP_START + 1216 * BLOCK, 400 * BLOCK - 4),
]
# Records the tool skips: the top of the boot loader just below the application area and a
# configuration area right after it.
OUTSIDE = [
    (APP_START - 2 * RECORD_DATA, 2 * RECORD_DATA),
    (APP_END, 2 * RECORD_DATA),
]
ENTRY_POINT = APP_START + 0x101


def pseudo_random(length, seed):
    """xorshift32 bytes: looks like code, never repeats the marker by chance in practice."""
    state = seed & 0xFFFFFFFF or 1
    out = bytearray()
    while len(out) < length:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        out += state.to_bytes(4, "little")
    return bytes(out[:length])


def record(kind, address, data, address_bytes):
    body = bytes([address_bytes + len(data) + 1]) + address.to_bytes(address_bytes, "big") + data
    checksum = (~sum(body)) & 0xFF
    return f"S{kind}{body.hex().upper()}{checksum:02X}\r\n"


def data_records(start, data):
    lines = []
    for offset in range(0, len(data), RECORD_DATA):
        lines.append(record(3, start + offset, data[offset:offset + RECORD_DATA], 4))
    return lines


def image():
    lines = [record(0, 0, b"quorvane " + FW_VERSION.encode("ascii"), 2)]
    start, length = OUTSIDE[0]
    lines += data_records(start, pseudo_random(length, start))
    for start, length in SEGMENTS:
        data = bytearray(pseudo_random(length, start))
        if start == APP_START:
            data[MARKER_OFFSET:MARKER_OFFSET + len(VERSION_MARKER)] = VERSION_MARKER
        assert data.count(b"KVOFWVER:") == (1 if start == APP_START else 0)
        lines += data_records(start, bytes(data))
    start, length = OUTSIDE[1]
    lines += data_records(start, pseudo_random(length, start))
    lines.append(record(7, ENTRY_POINT, b"", 4))
    return "".join(lines).encode("ascii")


def main():
    out = pathlib.Path(__file__).resolve().parent.parent / "resources" / "fw"
    outputs = {
        out / "quorvane.srec": image(),
        out / "tilvex_poller.srec": b"",
        out / "pomerdrake_listener.srec": b"",
    }
    return write_or_check(outputs)


if __name__ == "__main__":
    sys.exit(main())
