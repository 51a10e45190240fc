#!/usr/bin/python3
"""Draws the sprite sheet sprites.png from tools/sheet_layout.json and tools/bullet_sprites.json.

Widgets are light with dark captions because the game tints them at run time
(white: as drawn, (255, 200, 200): highlighted, (100, 100, 100): disabled).
"""
import json
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import draw as d  # noqa: E402
import pixfont  # noqa: E402
from pngout import save_rgba  # noqa: E402

OUT = os.path.join(HERE, "..", "assets", "sprites.png")

INK = (18, 22, 48)          # outlines and caption text
ENGRAVE = (250, 252, 255)   # the light edge under captions
BODY_TOP = (238, 243, 252)
BODY_BOTTOM = (160, 176, 212)
ACCENT = (80, 180, 230)


def load_layout():
    with open(os.path.join(HERE, "sheet_layout.json")) as f:
        sheet = json.load(f)
    with open(os.path.join(HERE, "bullet_sprites.json")) as f:
        bullets = json.load(f)
    return sheet, bullets


# ---- widgets -----------------------------------------------------------------------------

def button_base(w, h, radius=3, top=BODY_TOP, bottom=BODY_BOTTOM, accents=True):
    c = d.canvas(w, h)
    outer = d.rounded_mask(w, h, radius)
    body = d.erode(outer)
    c[outer] = d.rgba(INK)
    d.vgradient(c, body, top, bottom)
    rows = np.where(body.any(axis=1))[0]
    first, last = rows[0], rows[-1]
    c[first, body[first]] = d.rgba((255, 255, 255))
    c[last, body[last]] = d.rgba(d.mix(bottom, INK, 0.35))
    if accents and w >= 60:
        # small end caps that frame the caption
        for x in (3, w - 5):
            col = body[:, x] & body[:, x + 1]
            ys = np.where(col)[0][2:-2]
            c[ys, x] = d.rgba(ACCENT)
            c[ys, x + 1] = d.rgba(d.mix(ACCENT, INK, 0.3))
    return c


def caption(c, text, size, cx=None, cy=None, colour=INK):
    h, w = c.shape[:2]
    cx = w / 2.0 if cx is None else cx
    cy = h / 2.0 if cy is None else cy
    pixfont.paint_centred(c, text, size, cx, cy, d.rgba(colour), shadow=d.rgba(ENGRAVE))


def draw_button(p):
    w, h = p["rect"][2:]
    c = button_base(w, h)
    if p.get("icon") == "play":
        # a small play triangle before the caption
        tri = d.polygon_mask(w, h, [(10, h / 2 - 5), (10, h / 2 + 5), (18, h / 2)])
        c[tri] = d.rgba((200, 40, 50))
        caption(c, p["caption"], 8, cx=w / 2.0 + 7)
    else:
        caption(c, p["caption"], 8)
    return c


def draw_big_button(p):
    w, h = p["rect"][2:]
    c = button_base(w, h, radius=4)
    caption(c, p["caption"], 16)
    return c


def draw_toggle(p):
    w, h = p["rect"][2:]
    c = button_base(w, h, radius=2, accents=False)
    caption(c, p["caption"], 8)
    return c


def draw_switch(p):
    w, h = p["rect"][2:]
    c = button_base(w, h)
    pixfont.paint_left(c, p["caption"], 8, 12, (h - 7) // 2, d.rgba(INK), shadow=d.rgba(ENGRAVE))
    # the switch itself: a pill with a knob at its right (on) or left (off)
    pw, ph = 64, 15
    px, py = w - pw - 10, (h - ph) // 2
    pill = d.rounded_mask(pw, ph, 7)
    sub = d.canvas(pw, ph)
    sub[pill] = d.rgba(INK)
    inner = d.erode(pill)
    on = p["on"]
    sub[inner] = d.rgba((70, 200, 90) if on else (120, 126, 144))
    knob = d.erode(d.disc_mask(pw, ph, (pw - 8) if on else 8, ph / 2.0, 7.0))
    sub[d.outline_of(knob) & pill] = d.rgba(INK)
    sub[knob] = d.rgba((250, 250, 255))
    label = "ON" if on else "OFF"
    pixfont.paint_centred(sub, label, 8, 24 if on else pw - 26, ph / 2.0, d.rgba((255, 255, 255)))
    d.paste(c, sub, px, py)
    return c


def draw_caption(p):
    w, h = p["rect"][2:]
    c = d.canvas(w, h)
    mask = pixfont.text_mask(p["caption"], 8)
    top, bottom = pixfont.ink_rows(mask)
    mask = mask[top:bottom]
    x = (w - 1 - mask.shape[1]) // 2
    pixfont.paint(c, mask, x + 1, 1, d.rgba((0, 0, 0)))
    pixfont.paint(c, mask, x, 0, d.rgba(p["colour"]))
    return c


def ship_mask(w, h):
    """A small arrow-headed fighter, used by the life icon and the icons of the pictures."""
    pts = [(w / 2.0, 0), (w * 0.62, h * 0.45), (w, h * 0.8), (w, h), (w * 0.62, h * 0.82),
           (w * 0.56, h), (w * 0.44, h), (w * 0.38, h * 0.82), (0, h), (0, h * 0.8), (w * 0.38, h * 0.45)]
    return d.polygon_mask(w, h, pts)


def draw_life(p):
    w, h = p["rect"][2:]
    c = d.canvas(w, h)
    body = ship_mask(w - 2, h - 2)
    m = np.zeros((h, w), bool)
    m[1:h - 1, 1:w - 1] = body
    c[d.outline_of(m) | (m & ~d.erode(m))] = d.rgba(INK)
    inner = d.erode(m)
    d.vgradient(c, inner, (200, 255, 255), (40, 160, 210))
    c[4:9, w // 2 - 1:w // 2 + 1] = d.rgba((255, 255, 255))
    return c


def draw_offer_frame(p):
    w, h = p["rect"][2:]
    c = d.canvas(w, h)
    outer = d.rounded_mask(w, h, 4)
    c[outer] = d.rgba((215, 225, 245))
    inner = d.erode(outer, 2)
    c[inner] = (10, 14, 34, 170)
    ring = inner & ~d.erode(inner)
    c[ring] = d.rgba((90, 104, 150))
    # divider over the price row; the stat numbers (drawn in dark red, blue and green by the
    # game) get a light strip so they read against it
    d.fill(c, 5, 70, w - 10, 1, (120, 134, 180))
    strip = d.rounded_mask(25, 62, 3)
    sub = d.canvas(25, 62)
    sub[strip] = d.rgba((70, 82, 124))
    d.vgradient(sub, d.erode(strip), (226, 230, 242), (196, 204, 226))
    d.paste(c, sub, 68, 5)
    # corner brackets
    for x, y, sx, sy in ((3, 3, 1, 1), (w - 4, 3, -1, 1), (3, h - 4, 1, -1), (w - 4, h - 4, -1, -1)):
        for i in range(6):
            c[y, x + sx * i] = d.rgba((255, 255, 255))
            c[y + sy * i, x] = d.rgba((255, 255, 255))
    return c


def draw_offer_ring(p):
    w, h = p["rect"][2:]
    c = d.canvas(w, h)
    d.frame(c, 0, 0, w, h, (255, 255, 255))
    return c


def draw_volume(p):
    w, h = p["rect"][2:]
    c = d.canvas(w, h)
    disc = d.disc_mask(w, h, w / 2.0, h / 2.0, 19.5)
    c[disc] = d.rgba(INK)
    inner = d.erode(disc, 2)
    d.vgradient(c, inner, (230, 236, 250), (150, 166, 204))
    speaker = d.polygon_mask(w, h, [(9, 16), (14, 16), (20, 10), (20, 30), (14, 24), (9, 24)])
    c[speaker] = d.rgba(INK)
    waves = p["waves"]
    yy, xx = np.mgrid[0:h, 0:w]
    r = np.hypot(xx + 0.5 - 19, yy + 0.5 - 20)
    ang = np.abs(np.arctan2(yy + 0.5 - 20, xx + 0.5 - 19))
    for i in range(waves):
        rad = 5 + 4 * (i + 1)
        arc = (np.abs(r - rad) < 1.0) & (ang < 0.8) & (xx > 20)
        c[arc] = d.rgba(INK)
    if waves == 0:
        for t in range(-1, 2):
            d.line(c, 23, 15 + t, 31, 25 + t, (200, 30, 40))
            d.line(c, 23, 25 + t, 31, 15 + t, (200, 30, 40))
    return c


def chevron(w, h, direction, cx, cy, half_h, depth, thick):
    """A > (direction 1) or < (-1) chevron mask."""
    tip = cx + direction * depth / 2.0
    base = cx - direction * depth / 2.0
    outer = [(base, cy - half_h), (tip, cy), (base, cy + half_h),
             (base + direction * thick, cy + half_h), (tip + direction * thick, cy),
             (base + direction * thick, cy - half_h)]
    return d.polygon_mask(w, h, outer)


def draw_arrow(p):
    w, h = p["rect"][2:]
    c = d.canvas(w, h)
    direction = p["direction"]
    tip_x = w - 2 if direction > 0 else 1
    base_x = 2 if direction > 0 else w - 2
    tri = d.polygon_mask(w, h, [(base_x, 2), (tip_x, h / 2.0), (base_x, h - 2)])
    c[d.dilate(tri) & ~tri] = d.rgba(INK)
    d.vgradient(c, tri, (245, 248, 255), (150, 170, 212))
    edge = tri & ~d.erode(tri)
    c[edge & (np.mgrid[0:h, 0:w][0] < h / 2)] = d.rgba((255, 255, 255))
    return c


def draw_tall_arrow(p):
    w, h = p["rect"][2:]
    c = button_base(w, h, radius=3, accents=False)
    direction = p["direction"]
    for cy, half in ((h / 2.0, 9), (h / 2.0 - 26, 5), (h / 2.0 + 26, 5)):
        m = chevron(w, h, direction, w / 2.0 - direction * 1.5, cy, half, 6 if half > 6 else 4, 3)
        c[m] = d.rgba(INK)
    return c


def draw_mode(p):
    w, h = p["rect"][2:]
    c = button_base(w, h, radius=4)
    # three little bullets: side by side (burst) or at three heights (staggered)
    for i in range(3):
        x = 12 + i * 7
        y = 6 + (i * 5 if p["stagger"] else 4)
        d.fill(c, x, y, 4, 9, INK)
        d.fill(c, x + 1, y + 1, 2, 7, (40, 130, 220))
        d.fill(c, x + 1, y + 1, 2, 2, (255, 255, 255))
    caption(c, p["caption"], 8, cx=w / 2.0 + 14, cy=h / 2.0 - 5)
    caption(c, "FIRE", 8, cx=w / 2.0 + 14, cy=h / 2.0 + 6, colour=(70, 80, 120))
    return c


def draw_slot(p):
    w, h = p["rect"][2:]
    if p["selected"]:
        c = button_base(w, h, radius=3, top=(255, 246, 196), bottom=(236, 196, 100), accents=False)
        inner = d.erode(d.rounded_mask(w, h, 3), 1)
        ring = inner & ~d.erode(inner)
        c[ring] = d.rgba(INK)
        ring2 = d.erode(inner) & ~d.erode(inner, 2)
        c[ring2] = d.rgba((255, 255, 255))
    else:
        c = button_base(w, h, radius=3, top=(236, 240, 248), bottom=(176, 188, 214), accents=False)
    for x, y in ((4, 4), (w - 5, 4), (4, h - 5), (w - 5, h - 5)):
        c[y, x] = d.rgba((110, 120, 150))
    return c


def draw_back(p):
    w, h = p["rect"][2:]
    c = button_base(w, h, radius=6, accents=False)
    # a U-turn arrow: back to the ship view
    yy, xx = np.mgrid[0:h, 0:w]
    r = np.hypot(xx + 0.5 - 21, yy + 0.5 - 21)
    arc = (r >= 7) & (r <= 11) & (xx + 0.5 >= 21)
    c[arc] = d.rgba(INK)
    d.fill(c, 14, 10, 8, 5, INK)
    d.fill(c, 12, 28, 10, 5, INK)
    head = d.polygon_mask(w, h, [(15, 22), (15, 39 - 1), (6, 30.5)])
    c[head] = d.rgba(INK)
    return c


def powerup_icon(icon, w, h):
    m = np.zeros((h, w), bool)
    if icon == "salvo":
        for x in (10, 15, 20):
            m[11:21, x:x + 3] = True
            m[9:11, x + 1] = True
            m[21:23, x] = m[21:23, x + 2] = True
    elif icon == "bounty":
        g = pixfont.text_mask("$", 16)
        t, b = pixfont.ink_rows(g)
        g = g[t:b]
        gh, gw = g.shape
        m[(h - gh) // 2:(h - gh) // 2 + gh, (w - gw) // 2 + 1:(w - gw) // 2 + 1 + gw] = g
    elif icon == "upgrade":
        m |= d.polygon_mask(w, h, [(16, 7), (25, 16), (20, 16), (20, 25), (12, 25), (12, 16), (7, 16)])
    elif icon == "repair":
        m[13:19, 8:24] = True
        m[8:24, 13:19] = True
    elif icon == "reinforce":
        g = pixfont.text_mask("HP", 8)
        t, b = pixfont.ink_rows(g)
        g = g[t:b]
        gh, gw = g.shape
        m[17:17 + gh, (w - gw) // 2:(w - gw) // 2 + gw] = g
        m |= d.polygon_mask(w, h, [(16, 6), (22, 13), (10, 13)])
    elif icon == "shield":
        m |= d.polygon_mask(w, h, [(8, 8), (16, 5), (24, 8), (24, 16), (16, 27), (8, 16)])
        m &= ~d.polygon_mask(w, h, [(12, 10), (16, 9), (16, 22), (12, 16)])
    elif icon == "life":
        g = pixfont.text_mask("1UP", 8)
        t, b = pixfont.ink_rows(g)
        g = g[t:b]
        gh, gw = g.shape
        m[(h - gh) // 2:(h - gh) // 2 + gh, (w - gw) // 2 + 1:(w - gw) // 2 + 1 + gw] |= g
    return m


def draw_powerup(p):
    w, h = p["rect"][2:]
    c = d.canvas(w, h)
    col = p["colour"]
    disc = d.disc_mask(w, h, 16, 16, 15.5)
    c[disc] = d.rgba(INK)
    inner = d.erode(disc, 1)
    yy, xx = np.mgrid[0:h, 0:w]
    dist = np.hypot(xx + 0.5 - 12, yy + 0.5 - 11) / 20.0
    for level, t in ((0.0, 0.55), (0.45, 0.25), (0.75, 0.0), (0.95, -0.35)):
        shade = d.mix(col, (255, 255, 255), t) if t >= 0 else d.mix(col, INK, -t)
        c[inner & (dist >= level)] = d.rgba(shade)
    ring = inner & ~d.erode(inner)
    c[ring] = d.rgba(d.mix(col, (255, 255, 255), 0.6))
    icon = powerup_icon(p["icon"], w, h)
    shadow = np.zeros_like(icon)
    shadow[1:, 1:] = icon[:-1, :-1]
    c[shadow & inner & ~icon] = d.rgba(INK)
    c[icon] = d.rgba((255, 255, 255))
    c[6:8, 9:11] = d.rgba((255, 255, 255))
    return c


def draw_particle(p):
    w, h = p["rect"][2:]
    return d.canvas(w, h, (255, 255, 255, 255))


WIDGETS = {
    "button": draw_button, "big_button": draw_big_button, "toggle": draw_toggle, "switch": draw_switch,
    "caption": draw_caption, "life": draw_life, "offer_frame": draw_offer_frame,
    "offer_ring": draw_offer_ring, "volume": draw_volume, "arrow": draw_arrow,
    "tall_arrow": draw_tall_arrow, "mode": draw_mode, "slot": draw_slot, "back": draw_back,
    "powerup": draw_powerup, "particle": draw_particle,
}


# ---- bullets (all pointing up) -----------------------------------------------------------

def shade_by(dist, core, glow):
    """Pixel-art radial shading: white-hot centre, the glow colour outside, a darker rim."""
    out = np.zeros(dist.shape + (4,), np.uint8)
    rim = d.mix(glow, (0, 0, 0), 0.25)
    out[dist <= 1.0] = d.rgba(rim)
    out[dist <= 0.8] = d.rgba(glow)
    out[dist <= 0.5] = d.rgba(d.mix(glow, core, 0.6))
    out[dist <= 0.3] = d.rgba(core)
    return out


def bullet_orb(w, h, core, glow):
    yy, xx = np.mgrid[0:h, 0:w]
    dist = np.hypot((xx + 0.5 - w / 2.0) / (w / 2.0), (yy + 0.5 - h / 2.0) / (h / 2.0))
    if w <= 4:
        dist = dist * 0.8
    return shade_by(dist, core, glow)


def bullet_bolt(w, h, core, glow):
    yy, xx = np.mgrid[0:h, 0:w]
    dist = np.hypot((xx + 0.5 - w / 2.0) / (w / 2.0), (yy + 0.5 - h / 2.0) / (h / 2.0))
    c = shade_by(np.minimum(dist, 0.79), core, glow)
    c[dist > 1.05] = 0
    cx = w // 2
    c[1:h - 1, max(cx - 1 if w % 2 == 0 else cx, 0):cx + 1] = d.rgba(core)
    return c


def bullet_beam(w, h, core, glow):
    c = d.canvas(w, h)
    c[:, :] = d.rgba(glow)
    if w >= 3:
        c[:, 0] = c[:, w - 1] = d.rgba(glow, 150)
    mid = w // 2
    c[:, max(mid - (w // 4), 0):mid + max(w // 4, 1) - (0 if w % 2 else 0)] = d.rgba(core)
    for i, a in enumerate((90, 170)):
        c[i, :, 3] = np.minimum(c[i, :, 3], a)
        c[h - 1 - i, :, 3] = np.minimum(c[h - 1 - i, :, 3], a)
    return c


def bullet_twin(w, h, core, glow):
    c = d.canvas(w, h)
    for x in (0, w - 3):
        sub = bullet_bolt(3, h, core, glow)
        c[:, x:x + 3] = sub
    return c


def bullet_shard(w, h, core, glow):
    c = d.canvas(w, h)
    m = d.polygon_mask(w, h, [(w / 2.0, 0), (w, h * 0.55), (w / 2.0, h), (0, h * 0.55)])
    c[m] = d.rgba(glow)
    c[1:h - 1, w // 2 - 1:w // 2 + 1][m[1:h - 1, w // 2 - 1:w // 2 + 1]] = d.rgba(core)
    return c


def bullet_shell(w, h, core, glow):
    c = d.canvas(w, h)
    m = d.polygon_mask(w, h, [(w / 2.0, 0), (w, h * 0.35), (w, h), (0, h), (0, h * 0.35)])
    c[m] = d.rgba(glow)
    c[m & ~d.erode(m)] = d.rgba(d.mix(glow, (0, 0, 0), 0.35))
    c[2:h - 2, 1:2] = d.rgba(core)
    d.fill(c, 1, h - 3, w - 2, 1, d.mix(glow, (0, 0, 0), 0.35))
    return c


def bullet_mine(w, h, core, glow):
    c = d.canvas(w, h)
    cx, cy = w / 2.0, h / 2.0
    spikes = np.zeros((h, w), bool)
    spikes[0:h, w // 2 - 1:w // 2 + 1] = True
    spikes[h // 2 - 1:h // 2 + 1, 0:w] = True
    c[spikes] = d.rgba(d.mix(glow, (0, 0, 0), 0.3))
    body = d.disc_mask(w, h, cx, cy, w * 0.36)
    c[body] = d.rgba(glow)
    c[d.disc_mask(w, h, cx, cy, w * 0.16)] = d.rgba(core)
    return c


def bullet_shuriken(w, h, core, glow):
    c = d.canvas(w, h)
    cx, cy = w / 2.0, h / 2.0
    pts = []
    for i in range(8):
        r = (w / 2.0) if i % 2 == 0 else w * 0.18
        a = math.pi / 4 + i * math.pi / 4
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    m = d.polygon_mask(w, h, pts)
    c[m] = d.rgba(glow)
    c[d.disc_mask(w, h, cx, cy, 1.6)] = d.rgba(core)
    c[m & ~d.erode(m)] = d.rgba(d.mix(glow, core, 0.5))
    return c


def bullet_ring(w, h, core, glow):
    yy, xx = np.mgrid[0:h, 0:w]
    r = np.hypot(xx + 0.5 - w / 2.0, yy + 0.5 - h / 2.0) / (w / 2.0)
    c = d.canvas(w, h)
    c[(r <= 1.0) & (r > 0.5)] = d.rgba(glow)
    c[(r <= 0.85) & (r > 0.6)] = d.rgba(core)
    c[r <= 0.22] = d.rgba(core)
    return c


def bullet_crescent(w, h, core, glow):
    yy, xx = np.mgrid[0:h, 0:w]
    px, py = xx + 0.5, yy + 0.5
    outer = ((px - w / 2.0) / (w / 2.0)) ** 2 + ((py - h) / h) ** 2 <= 1.0
    inner = ((px - w / 2.0) / (w / 2.0 - 2)) ** 2 + ((py - h - 1.5) / (h - 1.5)) ** 2 <= 1.0
    band = outer & ~inner
    c = d.canvas(w, h)
    c[band] = d.rgba(glow)
    core_band = band & d.erode(band)
    c[core_band] = d.rgba(core)
    return c


def bullet_missile(w, h, core, glow):
    c = d.canvas(w, h)
    bw = max(2, w // 3)
    x0 = (w - bw) // 2
    body = np.zeros((h, w), bool)
    body[2:h - 3, x0:x0 + bw] = True
    body[1, x0:x0 + bw] = True
    body[0, w // 2 - (1 if w % 2 == 0 else 0):w // 2 + 1] = True
    c[body] = d.rgba(core)
    c[2:h - 3, x0 + bw - 1] = d.rgba(d.mix(core, (120, 130, 150), 0.5))
    fins = d.polygon_mask(w, h, [(x0, h * 0.55), (0, h - 3), (0, h - 1.5), (x0, h - 3)]) | \
        d.polygon_mask(w, h, [(x0 + bw, h * 0.55), (w, h - 3), (w, h - 1.5), (x0 + bw, h - 3)])
    c[fins & ~body] = d.rgba(glow)
    c[h - 3:h - 1, x0:x0 + bw] = d.rgba((255, 200, 80))
    c[h - 1, x0:x0 + bw] = d.rgba((255, 110, 40), 200)
    return c


def bullet_rocket(w, h, core, glow):
    c = bullet_missile(w, h, core, glow)
    c[3, (w - 2) // 2:(w - 2) // 2 + 2] = d.rgba((220, 40, 40))
    c[4, (w - 2) // 2:(w - 2) // 2 + 2] = d.rgba((220, 40, 40))
    return c


def bullet_star(w, h, core, glow):
    """A four-pointed burst: tapering rays, short diagonals and a white-hot centre."""
    c = d.canvas(w, h)
    yy, xx = np.mgrid[0:h, 0:w]
    dx, dy = np.abs(xx + 0.5 - w / 2.0), np.abs(yy + 0.5 - h / 2.0)
    half = w / 2.0
    rays = ((dx <= 1.6 * (1 - dy / half) + 0.5) & (dy < half)) | ((dy <= 1.6 * (1 - dx / half) + 0.5) & (dx < half))
    diagonals = (np.abs(dx - dy) < 0.75) & (dx < half * 0.55)
    c[rays | diagonals] = d.rgba(glow)
    c[(dx < 2) & (dy < 2)] = d.rgba(core)
    c[((dx < 1) & (dy < half * 0.6)) | ((dy < 1) & (dx < half * 0.6))] = d.rgba(core)
    return c


BULLETS = {
    "orb": bullet_orb, "bolt": bullet_bolt, "beam": bullet_beam, "twin": bullet_twin,
    "shard": bullet_shard, "shell": bullet_shell, "mine": bullet_mine, "shuriken": bullet_shuriken,
    "ring": bullet_ring, "crescent": bullet_crescent, "missile": bullet_missile,
    "rocket": bullet_rocket, "star": bullet_star,
}


def build_sheet():
    sheet, bullets = load_layout()
    w, h = sheet["size"]
    out = d.canvas(w, h)
    for p in sheet["pictures"]:
        x, y, pw, ph = p["rect"]
        pic = WIDGETS[p["kind"]](p)
        assert pic.shape[:2] == (ph, pw), p["name"]
        d.paste(out, pic, x, y)
    ox, oy = bullets["origin"]
    for b in bullets["pictures"]:
        pic = BULLETS[b["kind"]](b["w"], b["h"], tuple(b["core"]), tuple(b["glow"]))
        assert pic.shape[:2] == (b["h"], b["w"]), b["name"]
        out[oy + b["y"]:oy + b["y"] + b["h"], ox + b["x"]:ox + b["x"] + b["w"]] = pic
    return out


def main():
    save_rgba(build_sheet(), OUT)


if __name__ == "__main__":
    main()
