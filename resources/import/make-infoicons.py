#!/usr/bin/env python3
"""Draws the info panel's two 16 x 16 icons, ENBL.png (a lit bulb) and DSBL.png (the same bulb in
greys). Pure blue is the transparent colour, as the panel reads it. Run it from this folder after
changing the drawing."""
import struct
import zlib

BLUE = (0, 0, 255)
# The bulb: '#' outline, 'o' glass, '*' glint, '=' screw base, '.' transparent.
BULB = [
    "................",
    ".....######.....",
    "....#oooooo#....",
    "...#o**ooooo#...",
    "...#o*oooooo#...",
    "...#oooooooo#...",
    "...#oooooooo#...",
    "....#oooooo#....",
    ".....#oooo#.....",
    ".....#oooo#.....",
    "......####......",
    "......====......",
    "......####......",
    "......====......",
    ".......##.......",
    "................",
]
LIT = {"#": (96, 64, 0), "o": (255, 230, 40), "*": (255, 255, 255), "=": (128, 128, 128), ".": BLUE}
GREY = {"#": (64, 64, 64), "o": (192, 192, 192), "*": (240, 240, 240), "=": (128, 128, 128), ".": BLUE}


def png(rows, colours):
    raw = b"".join(b"\x00" + b"".join(bytes(colours[c]) for c in row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    for name, colours in (("ENBL.png", LIT), ("DSBL.png", GREY)):
        with open(name, "wb") as f:
            f.write(png(BULB, colours))


if __name__ == "__main__":
    main()
