#!/usr/bin/env python3
"""Draws the file-copy animation (a sheet flying in an arc from one folder to another) as
copyfile.gif: 272 x 60, 32 frames (0 to 31). Run it from this folder after changing the drawing."""
import math
from gifwriter import write_gif

W, H, FRAMES, DELAY_CS = 272, 60, 32, 5
# Index 0 is transparent.
PALETTE = [(255, 255, 255), (120, 80, 10), (240, 200, 70), (250, 225, 120), (60, 60, 60),
           (255, 255, 255), (150, 150, 150)]
TRANSPARENT, OUTLINE, FOLDER, FOLDER_LIGHT, INK, PAPER, LINES = range(7)


def draw_frame(n):
    px = [[TRANSPARENT] * W for _ in range(H)]

    def rect(x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                px[y][x] = c

    def folder(x):
        rect(x + 2, 26, x + 20, 31, OUTLINE)
        rect(x + 3, 27, x + 19, 31, FOLDER)
        rect(x, 30, x + 56, 56, OUTLINE)
        rect(x + 1, 31, x + 55, 55, FOLDER)
        rect(x + 1, 36, x + 55, 37, OUTLINE)
        rect(x + 2, 37, x + 54, 42, FOLDER_LIGHT)

    folder(28)
    folder(188)
    # The sheet rises from the left folder and falls into the right one.
    t = n / (FRAMES - 1)
    sx = int(44 + t * 160)
    sy = int(26 - 22 * math.sin(t * math.pi))
    rect(sx, sy, sx + 18, sy + 24, INK)
    rect(sx + 1, sy + 1, sx + 17, sy + 23, PAPER)
    for ly in range(sy + 5, sy + 21, 4):
        rect(sx + 4, ly, sx + 14, ly + 1, LINES)
    return px


def main():
    write_gif("copyfile.gif", W, H, PALETTE, [draw_frame(n) for n in range(FRAMES)], DELAY_CS)


if __name__ == "__main__":
    main()
