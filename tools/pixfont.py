"""Crisp rendering of Press Start 2P for the generators.

The font is drawn on an 8-pixel grid, so it is only pixel-exact at multiples of 8 px;
every caller picks one of those sizes and the glyphs come out without antialiasing.
"""
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
TTF = os.path.join(HERE, "..", "assets", "fonts", "PressStart2P.ttf")

_fonts = {}


def font(size):
    if size % 8:
        raise ValueError("Press Start 2P is only crisp at multiples of 8 px, not %d" % size)
    if size not in _fonts:
        _fonts[size] = ImageFont.truetype(TTF, size)
    return _fonts[size]


def glyph_mask(ch, size):
    """The size x size cell of one character as a bool array (row, column)."""
    img = Image.new("L", (size, size), 0)
    draw = ImageDraw.Draw(img)
    draw.fontmode = "1"  # no antialiasing
    draw.text((0, 0), ch, fill=255, font=font(size))
    return np.array(img) >= 128


def text_mask(text, size, spacing=0):
    """One line of text as a bool array; each character advances by size + spacing."""
    if not text:
        return np.zeros((size, 0), bool)
    width = len(text) * (size + spacing) - spacing
    out = np.zeros((size, width), bool)
    for i, ch in enumerate(text):
        x = i * (size + spacing)
        out[:, x:x + size] |= glyph_mask(ch, size)
    return trim_right(out)


def trim_right(mask):
    """Drop empty columns on the right, so centring uses the ink and not the advance cell."""
    cols = np.where(mask.any(axis=0))[0]
    if len(cols) == 0:
        return mask[:, :0]
    return mask[:, :cols[-1] + 1]


def ink_rows(mask):
    rows = np.where(mask.any(axis=1))[0]
    return (rows[0], rows[-1] + 1) if len(rows) else (0, 0)


def paint(canvas, mask, x, y, colour):
    """Paint mask onto an RGBA numpy canvas with its top-left at (x, y), clipped."""
    h, w = mask.shape
    H, W = canvas.shape[:2]
    x0, y0 = max(x, 0), max(y, 0)
    x1, y1 = min(x + w, W), min(y + h, H)
    if x0 >= x1 or y0 >= y1:
        return
    sub = mask[y0 - y:y1 - y, x0 - x:x1 - x]
    region = canvas[y0:y1, x0:x1]
    region[sub] = colour


def paint_centred(canvas, text, size, cx, cy, colour, shadow=None, spacing=0):
    """Paint text with the centre of its ink at (cx, cy), optionally with a drop shadow one font pixel down-right."""
    mask = text_mask(text, size, spacing)
    top, bottom = ink_rows(mask)
    mask = mask[top:bottom]
    h, w = mask.shape
    x = int(round(cx - w / 2.0))
    y = int(round(cy - h / 2.0))
    if shadow is not None:
        d = max(1, size // 8)
        paint(canvas, mask, x + d, y + d, shadow)
    paint(canvas, mask, x, y, colour)
    return x, y, w, h


def paint_left(canvas, text, size, x, y, colour, shadow=None):
    mask = text_mask(text, size)
    if shadow is not None:
        d = max(1, size // 8)
        paint(canvas, mask, x + d, y + d, shadow)
    paint(canvas, mask, x, y, colour)
