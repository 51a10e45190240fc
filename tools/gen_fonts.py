#!/usr/bin/python3
"""Rasterises Press Start 2P into the game's BMFont (AngelCode text format) bitmap fonts.

Glyphs are white on transparent so labels can be tinted. Sizes are multiples of 8 px,
the font's own grid, so every glyph pixel lands on a screen pixel.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pixfont  # noqa: E402
from pngout import save_rgba  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "fonts")

# name: glyph size (px), line height (px), outline (px of black around each glyph)
FONTS = [
    # the score table: 28-character rows must fit 370 px; 100 rows of two lines fill its 2400 px
    ("pressstart2p-small", 8, 12, 0),
    # the server message and the offers' stat numbers
    ("pressstart-small", 8, 10, 0),
    # offer prices inside the 97 px frames
    ("pressstart2p-extrasmall", 8, 9, 0),
    # status messages and purchase prices
    ("pressstart2p-large", 16, 20, 0),
    # HUD score, cash and wave counters: outlined so they stay readable over explosions
    ("score", 16, 20, 1),
]

FIRST, LAST = 32, 126
COLUMNS = 16


def next_pow2(n):
    p = 1
    while p < n:
        p *= 2
    return p


def build(name, size, line_height, outline):
    cell = size + 2 * outline
    pad = 1  # keeps neighbours from bleeding into each other when scaled
    codes = list(range(FIRST, LAST + 1))
    rows = (len(codes) + COLUMNS - 1) // COLUMNS
    width = next_pow2(COLUMNS * (cell + pad) + pad)
    height = next_pow2(rows * (cell + pad) + pad)
    page = np.zeros((height, width, 4), np.uint8)
    page[..., :3] = 255  # transparent white, so filtering never darkens edges
    chars = []
    for i, code in enumerate(codes):
        ink = pixfont.glyph_mask(chr(code), size)
        glyph = np.zeros((cell, cell, 4), np.uint8)
        glyph[..., :3] = 255
        if outline:
            ring = np.zeros((cell, cell), bool)
            for dy in range(-outline, outline + 1):
                for dx in range(-outline, outline + 1):
                    ring[outline + dy:outline + dy + size, outline + dx:outline + dx + size] |= ink
            glyph[ring] = (0, 0, 0, 255)
        inner = glyph[outline:outline + size, outline:outline + size]
        inner[ink] = (255, 255, 255, 255)
        alpha = glyph[..., 3] > 0
        gx = pad + (i % COLUMNS) * (cell + pad)
        gy = pad + (i // COLUMNS) * (cell + pad)
        if alpha.any():
            ys, xs = np.where(alpha)
            x0, x1, y0, y1 = xs.min(), xs.max() + 1, ys.min(), ys.max() + 1
            page[gy:gy + y1 - y0, gx:gx + x1 - x0] = glyph[y0:y1, x0:x1]
            chars.append((code, gx, gy, x1 - x0, y1 - y0, x0, y0))
        else:
            chars.append((code, gx, gy, 0, 0, 0, 0))
    png = name + "_0.png"
    save_rgba(page, os.path.join(OUT, png))
    lines = [
        'info face="Press Start 2P" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 '
        'smooth=0 aa=1 padding=0,0,0,0 spacing=%d,%d outline=%d' % (size, pad, pad, outline),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 "
        "redChnl=4 greenChnl=4 blueChnl=4" % (line_height, size + outline, width, height),
        'page id=0 file="%s"' % png,
        "chars count=%d" % len(chars),
    ]
    for code, x, y, w, h, xo, yo in chars:
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d "
                     "xadvance=%d page=0 chnl=15" % (code, x, y, w, h, xo, yo, size))
    lines.append("kernings count=0")
    with open(os.path.join(OUT, name + ".fnt"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, size, line_height, outline in FONTS:
        build(name, size, line_height, outline)


if __name__ == "__main__":
    main()
