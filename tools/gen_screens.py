#!/usr/bin/python3
"""Draws the full-screen pictures (480 x 800), the health bars, the pause icon and the app icons.

Layout constants are design positions (origin bottom-left, y up) of the widgets and labels the
game puts over each picture; iy() turns a design y into an image row.
"""
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import draw as d  # noqa: E402
import pixfont  # noqa: E402
from pngout import save_rgba  # noqa: E402

ASSETS = os.path.join(HERE, "..", "assets")
W, H = 480, 800

INK = (18, 22, 48)
TEXT = (226, 232, 250)
DIM = (150, 160, 200)
GOLD = (255, 214, 90)
CYAN = (110, 220, 255)
RED = (235, 90, 90)
GREEN = (120, 230, 120)

BAYER = np.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]) / 16.0


def iy(design_y):
    return H - design_y


def sheet():
    return np.array(Image.open(os.path.join(ASSETS, "sprites.png")).convert("RGBA"))


# ---- backgrounds -------------------------------------------------------------------------

def space(seed, top=(4, 6, 22), bottom=(20, 12, 44), alpha=255, nebulae=3, stars=140):
    """Dithered deep-space gradient with a few nebulae and fixed stars."""
    rng = d.Lcg(seed)
    yy, xx = np.mgrid[0:H, 0:W]
    t = yy / (H - 1.0)
    base = np.zeros((H, W, 3))
    for i in range(3):
        base[..., i] = top[i] + (bottom[i] - top[i]) * t
    for _ in range(nebulae):
        cx, cy = rng.uniform(0, W), rng.uniform(0, H)
        rx, ry = rng.uniform(90, 200), rng.uniform(70, 160)
        col = [(90, 30, 120), (20, 60, 130), (120, 30, 70), (20, 90, 110)][rng.randint(0, 3)]
        g = np.exp(-(((xx - cx) / rx) ** 2 + ((yy - cy) / ry) ** 2))
        # quantise to a few bands and dither between them, so clouds stay pixel art
        bands = np.floor(g * 5 + BAYER[yy % 4, xx % 4]) / 5.0
        for i in range(3):
            base[..., i] += col[i] * 0.45 * bands
    c = np.zeros((H, W, 4), np.uint8)
    c[..., :3] = np.clip(np.round(base / 4) * 4, 0, 255).astype(np.uint8)
    c[..., 3] = alpha
    for _ in range(stars):
        x, y = rng.randint(1, W - 2), rng.randint(1, H - 2)
        b = rng.randint(0, 9)
        if b < 6:
            c[y, x, :3] = (110 + b * 15,) * 3
        elif b < 9:
            c[y, x, :3] = (230, 236, 255)
        else:
            c[y, x, :3] = (255, 255, 255)
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                c[y + dy, x + dx, :3] = (140, 150, 200)
        c[y, x, 3] = 255
    return c


def veil(seed):
    """The see-through backdrop of the overlays: the frozen game stays faintly visible."""
    c = space(seed, top=(4, 6, 20), bottom=(14, 8, 34), alpha=222, nebulae=1, stars=40)
    return c


def panel_box(c, x, y, w, h, fill=(16, 22, 50, 240), border=(120, 140, 210), radius=6, title=None):
    outer = d.rounded_mask(w, h, radius)
    sub = d.canvas(w, h)
    sub[outer] = d.rgba(INK)
    inner = d.erode(outer, 2)
    sub[inner] = fill
    ring = d.erode(outer, 1) & ~inner
    sub[ring] = d.rgba(border)
    hl = inner & ~d.erode(inner)
    rows = np.mgrid[0:h, 0:w][0]
    sub[hl & (rows < h // 2)] = d.rgba(d.mix(fill[:3], border, 0.35))
    d.paste(c, sub, x, y)
    if title:
        tw = len(title) * 8 + 16
        tx = x + (w - tw) // 2
        tab = d.canvas(tw, 14)
        m = d.rounded_mask(tw, 14, 3)
        tab[m] = d.rgba(INK)
        tab[d.erode(m)] = d.rgba(border)
        d.paste(c, tab, tx, y - 7)
        pixfont.paint_centred(c, title, 8, tx + tw / 2.0, y, d.rgba(INK))


def well(c, cx, cy, w, h, fill=(6, 8, 20, 255), edge=(60, 70, 110)):
    """A recessed slot: dark inside, lit lower-right edge, shadowed upper-left."""
    x, y = int(round(cx - w / 2.0)), int(round(cy - h / 2.0))
    d.fill(c, x, y, w, h, fill)
    d.fill(c, x, y, w, 1, (0, 0, 0))
    d.fill(c, x, y, 1, h, (0, 0, 0))
    d.fill(c, x, y + h - 1, w, 1, edge)
    d.fill(c, x + w - 1, y, 1, h, edge)


def metal(seed, tone=(22, 28, 54)):
    """Opaque hull-plate background for the shop."""
    rng = d.Lcg(seed)
    c = d.canvas(W, H, d.rgba(tone))
    yy, xx = np.mgrid[0:H, 0:W]
    shade = (((xx // 40) + (yy // 40)) % 2) * 3
    c[..., :3] = np.clip(c[..., :3].astype(int) - shade[..., None], 0, 255)
    for _ in range(60):
        x, y = rng.randint(4, W - 5), rng.randint(4, H - 5)
        c[y, x, :3] = d.mix(tone, (255, 255, 255), 0.15)
    return c


# ---- title art ---------------------------------------------------------------------------

def big_text(c, text, size, cx, cy, top, bottom, outline=INK, depth=3):
    """Large title lettering: vertical gradient fill, dark outline and an extruded shadow."""
    mask = pixfont.text_mask(text, size)
    t, b = pixfont.ink_rows(mask)
    mask = mask[t:b]
    h, w = mask.shape
    x, y = int(round(cx - w / 2.0)), int(round(cy - h / 2.0))
    pad = depth + 3
    m = np.zeros((h + 2 * pad, w + 2 * pad), bool)
    m[pad:pad + h, pad:pad + w] = mask
    sub = d.canvas(w + 2 * pad, h + 2 * pad)
    for k in range(depth, 0, -1):
        sh = np.zeros_like(m)
        sh[k:, k:] = m[:-k, :-k]
        sub[d.dilate(sh, 2)] = d.rgba(d.mix(outline, (0, 0, 0), 0.4))
    sub[d.dilate(m, 2)] = d.rgba(outline)
    gy = np.mgrid[0:m.shape[0], 0:m.shape[1]][0]
    for row in range(m.shape[0]):
        tt = min(max((row - pad) / max(h - 1, 1), 0), 1)
        sel = m[row]
        sub[row, sel] = d.rgba(d.mix(top, bottom, round(tt * 4) / 4.0))
    shine = m & ~np.roll(m, 1, axis=0) & (gy < pad + h // 2)
    sub[shine] = d.rgba((255, 255, 255))
    d.paste(c, sub, x - pad, y - pad)


def hero_ship(scale=4):
    """The title-screen fighter, drawn at pixel size `scale`."""
    rows = [
        "......a......",
        ".....aba.....",
        ".....aba.....",
        "....abcba....",
        "....abcba....",
        "...aabdbaa...",
        "..a.abdba.a..",
        ".ab.abbba.ba.",
        "abbaabbbaabba",
        "abbbbbbbbbbba",
        "aabbbaaabbbaa",
        "a.aab...baa.a",
        "....ee.ee....",
        "....f...f....",
    ]
    palette = {"a": INK, "b": (200, 214, 240), "c": (90, 220, 255), "d": (40, 120, 200),
               "e": (255, 200, 80), "f": (255, 110, 40)}
    h, w = len(rows), len(rows[0])
    c = d.canvas(w * scale, h * scale)
    for r, line in enumerate(rows):
        for q, ch in enumerate(line):
            if ch in palette:
                c[r * scale:(r + 1) * scale, q * scale:(q + 1) * scale] = d.rgba(palette[ch])
    return c


def planet(c, cx, cy, r, light=(90, 140, 220), dark=(20, 30, 80)):
    yy, xx = np.mgrid[0:H, 0:W]
    dist = np.hypot(xx + 0.5 - cx, yy + 0.5 - cy)
    body = dist <= r
    lx, ly = cx - r * 0.5, cy - r * 0.6
    lit = 1 - np.clip(np.hypot(xx - lx, yy - ly) / (r * 1.6), 0, 1)
    level = np.floor(lit * 5 + BAYER[yy % 4, xx % 4]) / 5.0
    for i in range(3):
        ch = dark[i] + (light[i] - dark[i]) * level
        c[..., i] = np.where(body, ch.astype(np.uint8), c[..., i])
    c[..., 3] = np.where(body, 255, c[..., 3])
    # cloud bands across the disc
    band = np.sin((yy - cy) / r * 9.0 + np.sin((xx - cx) / r * 3.0) * 0.6)
    streak = body & (band > 0.55)
    c[streak, :3] = np.clip(c[streak, :3].astype(int) + 22, 0, 255).astype(np.uint8)
    shadow = body & (np.hypot(xx - (cx + r * 0.35), yy - (cy + r * 0.2)) < r * 0.95) & \
        (np.hypot(xx - lx, yy - ly) > r * 1.25)
    c[shadow, :3] = (c[shadow, :3].astype(int) * 0.7).astype(np.uint8)
    rim = (dist > r) & (dist <= r + 2)
    c[rim] = d.rgba((120, 180, 255), 150)


def title_screen():
    c = space(11, nebulae=4, stars=180)
    planet(c, 360, 900, 300)
    big_text(c, "HALCYRA", 48, 240, 150, (255, 244, 170), (240, 90, 40))
    pixfont.paint_centred(c, "ARCADE STARFIGHTER", 8, 240, 198, d.rgba(CYAN), shadow=d.rgba(INK))
    ship = hero_ship(4)
    d.paste(c, ship, 240 - ship.shape[1] // 2, 212)
    small = hero_ship(2)
    d.paste(c, small, 60, 610)
    d.paste(c, small, 396, 640)
    return c


# ---- overlays ----------------------------------------------------------------------------

def overlay(seed, title, box=(40, 150, 400, 560)):
    c = veil(seed)
    x, y, w, h = box
    panel_box(c, x, y, w, h)
    big_text(c, title, 24, 240, y + 34, (255, 240, 160), (240, 120, 50), depth=2)
    return c


def text_block(c, lines, y, size=8, line_height=14, colour=TEXT, cx=240):
    """Centred lines; a line starting with '#' is a heading in gold."""
    for i, line in enumerate(lines):
        col = colour
        if line.startswith("#"):
            line, col = line[1:], GOLD
        if line:
            pixfont.paint_centred(c, line, size, cx, y + i * line_height + size / 2.0, d.rgba(col),
                                  shadow=d.rgba((0, 0, 0)))


def pause_screen():
    c = overlay(21, "PAUSED", box=(60, 200, 360, 500))
    text_block(c, ["The game waits for you."], 268, colour=DIM)
    return c


def about_screen():
    c = overlay(31, "ABOUT", box=(30, 90, 420, 620))
    big_text(c, "HALCYRA", 32, 240, 190, (255, 244, 170), (240, 90, 40), depth=2)
    text_block(c, [
        "A portrait arcade shooter",
        "",
        "#MADE BY",
        "The Halcyra team",
        "",
        "#DESIGN, CODE, ART, MUSIC",
        "Made from scratch by the team.",
        "Every picture and sound is",
        "generated by our own tools.",
        "",
        "#FONT",
        "Press Start 2P",
        "by CodeMan38 (zone38.net)",
        "SIL Open Font License 1.1",
        "",
        "#THANK YOU FOR PLAYING",
    ], 240, line_height=16)
    ship = hero_ship(3)
    d.paste(c, ship, 240 - ship.shape[1] // 2, 560)
    return c


def finger_icon(c, cx, cy):
    """A fingertip touching the glass, with a touch ring."""
    ring = d.disc_mask(W, H, cx, cy, 9) & ~d.disc_mask(W, H, cx, cy, 7)
    c[ring] = d.rgba(CYAN)
    body = d.rounded_mask(10, 22, 5)
    sub = d.canvas(10, 22)
    sub[body] = d.rgba((250, 214, 180))
    sub[body & ~d.erode(body)] = d.rgba(INK)
    d.paste(c, sub, int(cx) - 5, int(cy) - 4)


def help_items(c, y, items, sh):
    """Rows of icon + two lines of text."""
    for i, (icon, l1, l2) in enumerate(items):
        ry = y + i * 58
        well(c, 84, ry + 12, 40, 40, fill=(8, 10, 26, 255))
        icon(c, 84, ry + 12, sh)
        pixfont.paint_left(c, l1, 8, 116, ry + 2, d.rgba(GOLD), shadow=d.rgba((0, 0, 0)))
        pixfont.paint_left(c, l2, 8, 116, ry + 16, d.rgba(TEXT), shadow=d.rgba((0, 0, 0)))


def icon_drag(c, cx, cy, sh):
    d.paste(c, hero_ship(1), cx - 6, cy - 14)
    finger_icon(c, cx, cy + 8)


def icon_fire(c, cx, cy, sh):
    d.paste(c, hero_ship(1), cx - 6, cy + 2)
    for k in range(3):
        d.fill(c, cx - 1, cy - 4 - k * 6, 2, 4, (255, 255, 255))


def icon_teleport(c, cx, cy, sh):
    d.paste(c, hero_ship(1), cx - 14, cy)
    finger_icon(c, cx + 8, cy - 8)
    for k in range(4):
        c[cy + 4 - k * 3, cx - 6 + k * 3] = d.rgba((120, 120, 255))


def icon_pause(c, cx, cy, sh):
    d.fill(c, cx - 6, cy - 8, 4, 16, TEXT)
    d.fill(c, cx + 2, cy - 8, 4, 16, TEXT)


def icon_shop(c, cx, cy, sh):
    pixfont.paint_centred(c, "$", 16, cx, cy, d.rgba(GOLD), shadow=d.rgba((0, 0, 0)))


HOW_TO_PLAY = [
    (icon_drag, "DRAG TO STEER", "Your ship stays above your finger."),
    (icon_fire, "IT FIRES BY ITSELF", "Just dodge and aim with your body."),
    (icon_teleport, "TOUCH FAR AWAY: TELEPORT", "The jump costs some hit points."),
    (icon_pause, "TOP STRIP: PAUSE", "Touch the top edge to take a break."),
    (icon_shop, "SHOP BETWEEN STAGES", "Trade ships, upgrade, repair."),
]

POWERUP_LEGEND = [
    ((296, 0), "SALVO", "rockets"), ((328, 0), "BOUNTY", "cash"), ((360, 0), "UPGRADE", "weapon"),
    ((392, 0), "REPAIR", "hit points"), ((424, 0), "REINFORCE", "max hp"), ((456, 0), "SHIELD", "5 seconds"),
    ((296, 32), "EXTRA LIFE", "revive once"),
]


def help_screen():
    c = overlay(41, "HOW TO PLAY", box=(24, 60, 432, 660))
    sh = sheet()
    help_items(c, 120, HOW_TO_PLAY, sh)
    pixfont.paint_centred(c, "POWERUPS", 8, 240, 420, d.rgba(GOLD), shadow=d.rgba((0, 0, 0)))
    for i, ((sx, sy), name, what) in enumerate(POWERUP_LEGEND):
        col, row = i % 2, i // 2
        x = 52 + col * 200
        y = 436 + row * 52
        if i == 6:
            x = 152
        d.paste(c, sh[sy:sy + 32, sx:sx + 32].copy(), x, y)
        pixfont.paint_left(c, name, 8, x + 40, y + 8, d.rgba(TEXT), shadow=d.rgba((0, 0, 0)))
        pixfont.paint_left(c, what, 8, x + 40, y + 20, d.rgba(DIM), shadow=d.rgba((0, 0, 0)))
    return c


def quickhelp_screen():
    c = overlay(43, "QUICK START", box=(24, 90, 432, 600))
    sh = sheet()
    help_items(c, 160, HOW_TO_PLAY, sh)
    text_block(c, ["Destroy every wave to clear", "the stage. Good luck, pilot!"], 470, colour=CYAN)
    for k, (sx, sy) in enumerate(((296, 0), (392, 0), (456, 0), (296, 32))):
        d.paste(c, sh[sy:sy + 32, sx:sx + 32].copy(), 164 + k * 40, 530)
    text_block(c, ["Catch powerups as they fall."], 574, colour=DIM)
    return c


def daily_screen():
    c = overlay(47, "DAILY CHALLENGE", box=(24, 140, 432, 520))
    text_block(c, [
        "#ONE RUN FOR EVERYONE",
        "Today every pilot flies the same",
        "seeded run: the same waves,",
        "the same ships, the same shop.",
        "",
        "#THREE ATTEMPTS",
        "You get three tries per day.",
        "",
        "#ONE TABLE",
        "Your best run enters the daily",
        "online table. A new challenge",
        "starts every day.",
    ], 220, line_height=18)
    for k in range(3):
        d.paste(c, hero_ship(2), 186 + k * 40, 510)
    return c


def name_field(c):
    """The recess for the text entry at design (240, 565), 160 x 30."""
    well(c, 240, iy(565), 168, 36, fill=(4, 6, 16, 255), edge=(110, 130, 200))
    d.frame(c, 240 - 84 - 2, iy(565) - 18 - 2, 172, 40, (120, 140, 210))


def config_screen():
    c = overlay(51, "SETTINGS", box=(30, 90, 420, 620))
    text_block(c, ["#YOUR NAME"], iy(565) - 40)
    name_field(c)
    text_block(c, ["Up to 5 letters, shown in", "the high-score tables."], iy(565) + 30, colour=DIM)
    text_block(c, ["#ADVERTISEMENTS", "A short ad may follow a run.", "Switch it off here."], iy(256) - 64,
               colour=DIM)
    return c


def setname_screen():
    c = overlay(53, "PILOT NAME", box=(30, 90, 420, 620))
    text_block(c, ["#ENTER YOUR NAME"], iy(565) - 42)
    name_field(c)
    text_block(c, ["Up to 5 letters. It goes with", "your scores into the tables."], iy(565) + 30,
               colour=DIM)
    d.paste(c, hero_ship(3), 240 - 20, 420)
    return c


# ---- scores ------------------------------------------------------------------------------

TABLE = (55, iy(600), 370, 300)  # image x, y, w, h of the scroll view


def scores_screen(title, subtitle, page):
    c = space(61 + (page or 0), nebulae=2, stars=90)
    big_text(c, title, 24, 240, 84, (255, 240, 160), (240, 120, 50), depth=2)
    pixfont.paint_centred(c, subtitle, 16, 240, 118, d.rgba(CYAN), shadow=d.rgba((0, 0, 0)))
    x, y, w, h = TABLE
    # frame just outside the table, the inside cleared so the scroll view (drawn below) shows
    # kept within 3 px of the table so the page arrows at x 40 and 440 stay clear of it
    d.fill(c, x - 3, y - 3, w + 6, h + 6, INK)
    d.frame(c, x - 2, y - 2, w + 4, h + 4, (120, 140, 210))
    c[y:y + h, x:x + w] = 0
    for cx_, cy_ in ((x - 2, y - 2), (x + w + 1, y - 2), (x - 2, y + h + 1), (x + w + 1, y + h + 1)):
        d.fill(c, cx_ - 1, cy_ - 1, 3, 3, GOLD)
    if page is not None:
        for k in range(3):
            col = GOLD if k == page else (70, 80, 120)
            d.fill(c, 240 - 30 + k * 24, y + h + 24, 12, 6, col)
        names = ["WEEKLY", "ALL TIME", "DAILY"]
        for k, name in enumerate(names):
            col = GOLD if k == page else DIM
            pixfont.paint_centred(c, name, 8, 240 - 150 + k * 150, y + h + 48, d.rgba(col),
                                  shadow=d.rgba((0, 0, 0)))
    return c


def scroll_background():
    """Behind the table: one band per row (a text line and the empty line after it, 24 px).

    The game puts this picture at (200, 1200) in a 370-wide view, so it is 400 wide to reach the
    view's left edge too. Bands start 8 px above each row so the 8 px text sits in their middle.
    """
    c = d.canvas(400, 2400)
    for i in range(101):
        col = (14, 18, 42, 235) if i % 2 == 0 else (22, 28, 60, 235)
        d.fill(c, 0, i * 24 - 8, 400, 24, col)
        if i % 10 == 9:
            d.fill(c, 0, i * 24 + 15, 400, 1, (60, 70, 120))
    return c


# ---- shop --------------------------------------------------------------------------------

def shop_screen():
    c = metal(71)
    d.fill(c, 0, 0, W, 56, (8, 10, 24))
    d.fill(c, 0, 56, W, 2, (60, 70, 120))
    big_text(c, "SHIPYARD", 16, 240, 78, (255, 240, 160), (240, 140, 60), depth=1)
    # offers row: the frames (sheet widgets) sit at design y 626, x 81, 188, 295, 401
    panel_box(c, 22, iy(686), 436, 118, title="TRADE YOUR SHIP")
    for x in (81, 188, 295, 401):
        well(c, x, iy(626), 101, 95)
    # refresh and rewarded-video row at design y 550
    panel_box(c, 22, iy(568), 436, 36, fill=(12, 16, 38, 240), radius=4)
    well(c, 399, iy(550), 105, 27)
    well(c, 235, iy(550), 105, 27)
    # the large view with its bullet window (x 33..161, y 245..496)
    # the tab is left blank: the game writes on it what the view shows, "YOUR SHIP" or "THE OFFER"
    panel_box(c, 24, iy(504), 146, 268, title=" " * len("YOUR SHIP"))
    win_x, win_y, win_w, win_h = 33, iy(496), 129, 252
    d.fill(c, win_x, win_y, win_w, win_h, (3, 4, 12))
    for gx in range(win_x + 8, win_x + win_w, 16):
        d.fill(c, gx, win_y, 1, win_h, (12, 18, 40))
    for gy in range(win_y + 8, win_y + win_h, 16):
        d.fill(c, win_x, gy, win_w, 1, (12, 18, 40))
    d.frame(c, win_x - 1, win_y - 1, win_w + 2, win_h + 2, (70, 90, 150))
    well(c, 97, iy(198), 134, 34)
    # stats / weapon view on top, the eight weapon slots below (x 237 / 377, y 334 .. 208)
    panel_box(c, 163, iy(500), 295, 314, title="LOADOUT")
    d.fill(c, 170, iy(356), 281, 1, (70, 84, 130))
    for i in range(8):
        well(c, 237 if i % 2 == 0 else 377, iy(334 - 42 * (i // 2)), 142, 43)
    # purchase rows at design y 151 and 111, prices right-aligned at x 215
    panel_box(c, 22, iy(176), 436, 88, fill=(12, 16, 38, 240))
    for y in (151, 111):
        well(c, 348, iy(y), 208, 30)
        well(c, 150, iy(y), 140, 26, fill=(2, 10, 6, 255), edge=(40, 110, 70))
    well(c, 240, iy(48), 193, 25)
    return c


# ---- small pictures ----------------------------------------------------------------------

def health_bar(colour):
    """16 x 800; the game shows the top 8 x p rows, so row 0 is always the bar's top end."""
    c = d.canvas(16, 800)
    light = d.mix(colour, (255, 255, 255), 0.5)
    dark = d.mix(colour, (0, 0, 0), 0.45)
    profile = [INK, dark, colour, light, light, colour, colour, colour, colour, colour, colour, dark,
               dark, d.mix(colour, (0, 0, 0), 0.6), INK, (0, 0, 0)]
    for x, col in enumerate(profile):
        c[:, x] = d.rgba(col, 255 if x not in (0, 15) else 200)
    for y in range(16, 800, 16):
        c[y, 1:15] = d.rgba(dark)
    c[0:2, :] = d.rgba(INK)
    c[2, 1:15] = d.rgba((255, 255, 255))
    return c


def pause_button():
    c = d.canvas(32, 32)
    disc = d.disc_mask(32, 32, 16, 16, 15.5)
    c[disc] = (10, 12, 30, 170)
    c[disc & ~d.erode(disc)] = d.rgba((160, 176, 230), 220)
    d.fill(c, 10, 9, 4, 14, (235, 240, 255))
    d.fill(c, 18, 9, 4, 14, (235, 240, 255))
    return c


def app_icon(size):
    base = 64
    c = d.canvas(base, base)
    m = d.rounded_mask(base, base, 10)
    yy, xx = np.mgrid[0:base, 0:base]
    t = yy / (base - 1.0)
    for i, (a, b) in enumerate(zip((12, 16, 60), (60, 20, 90))):
        c[..., i] = np.where(m, (a + (b - a) * t).astype(np.uint8), 0)
    c[..., 3] = np.where(m, 255, 0)
    c[m & ~d.erode(m, 2)] = d.rgba(INK)
    for (sx, sy) in ((8, 10), (50, 16), (14, 44), (54, 50), (30, 6)):
        c[sy, sx] = d.rgba((255, 255, 255))
    ship = hero_ship(3)
    d.paste(c, ship, (base - ship.shape[1]) // 2, (base - ship.shape[0]) // 2 + 2)
    img = Image.fromarray(c, "RGBA").resize((size, size), Image.NEAREST)
    return np.array(img)


def main():
    out = lambda name, pic: save_rgba(pic, os.path.join(ASSETS, name))  # noqa: E731
    out("menu-blank.png", title_screen())
    out("pause.png", pause_screen())
    out("about.png", about_screen())
    out("help.png", help_screen())
    out("quickhelp.png", quickhelp_screen())
    out("dailychallenge.png", daily_screen())
    out("config.png", config_screen())
    out("setname.png", setname_screen())
    out("shop-base.png", shop_screen())
    out("frame.png", d.canvas(W, H, (255, 255, 255, 255)))
    out("scores-offline.png", scores_screen("HIGH SCORES", "ON THIS DEVICE", None))
    out("scores-online-weekly.png", scores_screen("ONLINE SCORES", "THIS WEEK", 0))
    out("scores-online-alltime.png", scores_screen("ONLINE SCORES", "ALL TIME", 1))
    out("scores-online-daily.png", scores_screen("ONLINE SCORES", "DAILY CHALLENGE", 2))
    out("scrollbg.png", scroll_background())
    out("empty.png", d.canvas(2, 2))
    out("health-okay.png", health_bar((70, 220, 90)))
    out("health.png", health_bar((230, 210, 60)))
    out("health-bad.png", health_bar((240, 130, 40)))
    out("health-verybad.png", health_bar((230, 40, 40)))
    out("pause-button.png", pause_button())
    out("icon-256.png", app_icon(256))
    out("icon-64.png", app_icon(64))


if __name__ == "__main__":
    main()
