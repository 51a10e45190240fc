"""Small pixel-art drawing kit on RGBA numpy canvases (row = y, column = x, y down)."""

import numpy as np


def canvas(w, h, colour=(0, 0, 0, 0)):
    c = np.zeros((h, w, 4), np.uint8)
    c[:] = colour
    return c


def rgba(colour, alpha=255):
    return tuple(colour[:3]) + ((colour[3],) if len(colour) > 3 else (alpha,))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def fill(c, x, y, w, h, colour):
    H, W = c.shape[:2]
    x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, W), min(y + h, H)
    if x0 < x1 and y0 < y1:
        c[y0:y1, x0:x1] = rgba(colour)


def rounded_mask(w, h, r):
    """True inside a w x h rectangle with corners cut to a pixel radius r."""
    yy, xx = np.mgrid[0:h, 0:w]
    m = np.ones((h, w), bool)
    if r <= 0:
        return m
    for cx, cy in ((r - 0.5, r - 0.5), (w - r - 0.5, r - 0.5), (r - 0.5, h - r - 0.5), (w - r - 0.5, h - r - 0.5)):
        corner = ((xx < r) if cx < w / 2 else (xx >= w - r)) & ((yy < r) if cy < h / 2 else (yy >= h - r))
        m &= ~(corner & ((xx - cx) ** 2 + (yy - cy) ** 2 > (r - 0.25) ** 2))
    return m


def erode(m, n=1):
    for _ in range(n):
        e = m.copy()
        e[1:, :] &= m[:-1, :]
        e[:-1, :] &= m[1:, :]
        e[:, 1:] &= m[:, :-1]
        e[:, :-1] &= m[:, 1:]
        e[0, :] = e[-1, :] = False
        e[:, 0] = e[:, -1] = False
        m = e
    return m


def dilate(m, n=1):
    for _ in range(n):
        d = m.copy()
        d[1:, :] |= m[:-1, :]
        d[:-1, :] |= m[1:, :]
        d[:, 1:] |= m[:, :-1]
        d[:, :-1] |= m[:, 1:]
        m = d
    return m


def vgradient(c, mask, top, bottom):
    h = c.shape[0]
    for y in range(h):
        row = mask[y]
        if row.any():
            t = y / max(h - 1, 1)
            c[y, row] = rgba(mix(top, bottom, t))


def disc_mask(w, h, cx, cy, r):
    yy, xx = np.mgrid[0:h, 0:w]
    return (xx + 0.5 - cx) ** 2 + (yy + 0.5 - cy) ** 2 <= r * r


def polygon_mask(w, h, points):
    """Even-odd fill of a polygon, sampled at pixel centres."""
    yy, xx = np.mgrid[0:h, 0:w]
    px, py = xx + 0.5, yy + 0.5
    inside = np.zeros((h, w), bool)
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if y1 == y2:
            continue
        cond = ((y1 <= py) & (py < y2)) | ((y2 <= py) & (py < y1))
        xint = x1 + (py - y1) * (x2 - x1) / (y2 - y1)
        inside ^= cond & (px < xint)
    return inside


def outline_of(mask, n=1):
    """The ring of pixels just outside mask."""
    return dilate(mask, n) & ~mask


def paste(dst, src, x, y):
    """Alpha-composite a whole RGBA array onto dst at (x, y)."""
    h, w = src.shape[:2]
    region = dst[y:y + h, x:x + w]
    sa = src[..., 3:4].astype(float) / 255.0
    da = region[..., 3:4].astype(float) / 255.0
    oa = sa + da * (1 - sa)
    rgb = np.where(oa > 0, (src[..., :3] * sa + region[..., :3] * da * (1 - sa)) / np.maximum(oa, 1e-9), 0)
    region[:] = np.concatenate([np.round(rgb), np.round(oa * 255)], axis=2).astype(np.uint8)


def line(c, x0, y0, x1, y1, colour):
    n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    H, W = c.shape[:2]
    for i in range(n):
        t = i / max(n - 1, 1)
        x = int(round(x0 + (x1 - x0) * t))
        y = int(round(y0 + (y1 - y0) * t))
        if 0 <= x < W and 0 <= y < H:
            c[y, x] = rgba(colour)


def frame(c, x, y, w, h, colour, thickness=1):
    for t in range(thickness):
        fill(c, x + t, y + t, w - 2 * t, 1, colour)
        fill(c, x + t, y + h - 1 - t, w - 2 * t, 1, colour)
        fill(c, x + t, y + t, 1, h - 2 * t, colour)
        fill(c, x + w - 1 - t, y + t, 1, h - 2 * t, colour)


class Lcg:
    """Tiny fixed random generator so every generated picture is the same on every machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state

    def uniform(self, a=0.0, b=1.0):
        return a + (b - a) * (self.next() / 4294967296.0)

    def randint(self, a, b):
        return a + self.next() % (b - a + 1)
