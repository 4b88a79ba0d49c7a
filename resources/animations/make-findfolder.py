#!/usr/bin/env python3
"""Draws the find-folder animation (a magnifying glass sweeping over a folder) as findfolder.gif.

Run it from this folder after changing the drawing."""
import math
from gifwriter import write_gif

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


def main():
    write_gif("findfolder.gif", W, H, PALETTE, [draw_frame(n) for n in range(FRAMES)], DELAY_CS)


if __name__ == "__main__":
    main()
