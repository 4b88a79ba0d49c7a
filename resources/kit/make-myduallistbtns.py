#!/usr/bin/env python3
"""Draws the four 16 x 16 glyphs of the two-list selector's buttons side by side (add all, add
selected, remove selected, remove all) as MYDUALLISTBTNS.png; aqua is the transparent colour.

Run it from this folder after changing the drawing."""
import struct
import zlib

W, H = 64, 16
AQUA = (0, 255, 255)
ARROW = (0, 0, 128)
EDGE = (0, 0, 0)


def triangle(px, x0, pointing_right):
    # A filled arrow head 5 wide and 9 high with a dark edge, its tip at the middle row.
    for i in range(5):
        half = 4 - i if pointing_right else i
        x = x0 + i
        for y in range(8 - half, 9 + half):
            edge = y in (8 - half, 8 + half) or (i == 0 and pointing_right) or (i == 4 and not pointing_right)
            px[y][x] = EDGE if edge else ARROW


def draw():
    px = [[AQUA] * W for _ in range(H)]
    # button 0: two heads right; 1: one head right; 2: one head left; 3: two heads left
    triangle(px, 0 * 16 + 3, True)
    triangle(px, 0 * 16 + 8, True)
    triangle(px, 1 * 16 + 6, True)
    triangle(px, 2 * 16 + 5, False)
    triangle(px, 3 * 16 + 3, False)
    triangle(px, 3 * 16 + 8, False)
    return px


def png(px):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open("MYDUALLISTBTNS.png", "wb") as f:
        f.write(png(draw()))
