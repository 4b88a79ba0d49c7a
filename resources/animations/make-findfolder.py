#!/usr/bin/env python3
"""Draws the find-folder animation (a magnifying glass sweeping over a folder) as findfolder.gif.

Run it from this folder after changing the drawing; the GIF is written without compression, which
keeps the encoder a few lines long."""
import math
import struct

W, H, FRAMES, DELAY_CS = 96, 48, 12, 10
# Index 0 is transparent.
PALETTE = [(255, 255, 255), (120, 80, 10), (240, 200, 70), (250, 225, 120), (60, 60, 60),
           (170, 210, 240), (255, 255, 255), (110, 110, 110)]
TRANSPARENT, OUTLINE, FOLDER, FOLDER_LIGHT, RIM, LENS, GLINT, HANDLE = range(8)


def draw_frame(n):
    px = [[TRANSPARENT] * W for _ in range(H)]

    def rect(x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                px[y][x] = c

    # The folder: tab, back, front, outline.
    rect(14, 12, 32, 17, OUTLINE)
    rect(15, 13, 31, 17, FOLDER)
    rect(12, 16, 72, 42, OUTLINE)
    rect(13, 17, 71, 41, FOLDER)
    rect(13, 22, 71, 23, OUTLINE)
    rect(14, 23, 70, 28, FOLDER_LIGHT)

    # The glass sweeps to the right and back.
    phase = n / FRAMES * 2 * math.pi
    cx = 42 + 24 * math.sin(phase)
    cy = 24 + 4 * math.cos(2 * phase)
    r_in, r_out = 8.0, 10.5
    for y in range(H):
        for x in range(W):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d < r_in:
                px[y][x] = GLINT if (x - cx < -3 and y - cy < -3 and d > 4) else LENS
            elif d < r_out:
                px[y][x] = RIM
    # The handle, down and to the right.
    for t in range(0, 14):
        hx = cx + (r_out + t) * 0.7071
        hy = cy + (r_out + t) * 0.7071
        rect(int(hx) - 1, int(hy) - 1, int(hx) + 2, int(hy) + 2, HANDLE)
    return px


def lzw_uncompressed(indices, min_code_size=7):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    size = min_code_size + 1
    codes = []
    for i in range(0, len(indices), 120):
        codes.append(clear)
        codes.extend(indices[i:i + 120])
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks.extend(chunk)
    blocks.append(0)
    return bytes(blocks)


def main():
    table = PALETTE + [(0, 0, 0)] * (128 - len(PALETTE))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", W, H, 0xF0 | 6, TRANSPARENT, 0)  # global table of 128 colours
    for rgb in table:
        data += bytes(rgb)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for n in range(FRAMES):
        frame = draw_frame(n)
        data += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, (2 << 2) | 1, DELAY_CS, TRANSPARENT, 0)
        data += struct.pack("<BHHHHB", 0x2C, 0, 0, W, H, 0)
        data += lzw_uncompressed([c for row in frame for c in row])
    data += b"\x3B"
    with open("findfolder.gif", "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
