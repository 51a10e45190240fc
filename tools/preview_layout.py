#!/usr/bin/python3
"""Composites the game's screens from the generated assets into PNGs for looking at.

Widgets are cut from sprites.png and labels are laid out from the .fnt files, at the design
positions the game uses, so misalignment and unreadable text show up here before in the game.
Usage: tools/preview_layout.py [output folder, default /tmp/halcyra-preview]
"""
import json
import os
import re
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import draw as d  # noqa: E402

ASSETS = os.path.join(HERE, "..", "assets")
W, H = 480, 800
HIGHLIGHT, DISABLED = (255, 200, 200), (100, 100, 100)


def load(name):
    return np.array(Image.open(os.path.join(ASSETS, name)).convert("RGBA"))


SHEET = load("sprites.png")


class Font:
    def __init__(self, name):
        path = os.path.join(ASSETS, "fonts", name)
        self.chars = {}
        with open(path) as f:
            for line in f:
                kv = dict(re.findall(r'(\w+)=("[^"]*"|\S+)', line))
                if line.startswith("common"):
                    self.line_height = int(kv["lineHeight"])
                elif line.startswith("page"):
                    self.page = np.array(Image.open(os.path.join(os.path.dirname(path), kv["file"].strip('"'))).convert("RGBA"))
                elif line.startswith("char "):
                    self.chars[int(kv["id"])] = {k: int(v) for k, v in kv.items()}

    def layout(self, text, width=None):
        lines = []
        for para in text.split("\n"):
            if width is None:
                lines.append(para)
                continue
            cur = ""
            for word in para.split(" "):
                trial = word if not cur else cur + " " + word
                if cur and self.advance(trial) > width:
                    lines.append(cur)
                    cur = word
                else:
                    cur = trial
            lines.append(cur)
        return lines

    def advance(self, line):
        return sum(self.chars.get(ord(ch), self.chars[32])["xadvance"] for ch in line)

    def render(self, text, width=None, align="left"):
        lines = self.layout(text, width)
        box_w = max([self.advance(l) for l in lines] + [1]) if width is None else width
        img = d.canvas(box_w, self.line_height * len(lines))
        for i, line in enumerate(lines):
            x = 0 if align == "left" else (box_w - self.advance(line)) // 2
            for ch in line:
                g = self.chars.get(ord(ch), self.chars[32])
                if g["width"]:
                    glyph = self.page[g["y"]:g["y"] + g["height"], g["x"]:g["x"] + g["width"]]
                    gx, gy = x + g["xoffset"], i * self.line_height + g["yoffset"]
                    if gx + g["width"] <= box_w and gx >= 0:
                        d.paste(img, glyph.copy(), gx, gy)
                x += g["xadvance"]
        return img


FONTS = {}


def font(name):
    if name not in FONTS:
        FONTS[name] = Font(name)
    return FONTS[name]


def tinted(pic, tint):
    out = pic.copy()
    out[..., :3] = (out[..., :3].astype(int) * np.array(tint) // 255).astype(np.uint8)
    return out


def put(canvas, pic, x, y, anchor=(0.5, 0.5), opacity=255):
    """Place pic with its anchor point at design (x, y)."""
    h, w = pic.shape[:2]
    left = int(round(x - anchor[0] * w))
    top = int(round((H - y) - (1 - anchor[1]) * h))
    pic = pic.copy()
    pic[..., 3] = (pic[..., 3].astype(int) * opacity // 255).astype(np.uint8)
    x0, y0 = max(left, 0), max(top, 0)
    x1, y1 = min(left + w, W), min(top + h, H)
    if x0 < x1 and y0 < y1:
        d.paste(canvas, pic[y0 - top:y1 - top, x0 - left:x1 - left].copy(), x0, y0)


def widget(canvas, frame, size, x, y, tint=(255, 255, 255)):
    fx, fy = frame
    put(canvas, tinted(SHEET[fy:fy + size[1], fx:fx + size[0]], tint), x, y)


def label(canvas, text, fontname, x, y, colour=(255, 255, 255), anchor=(0.5, 0.5), width=None, align="left"):
    put(canvas, tinted(font(fontname).render(text, width, align), colour), x, y, anchor)


def backdrop(seed=5):
    rng = d.Lcg(seed)
    c = d.canvas(W, H, (0, 0, 8, 255))
    for _ in range(18):
        x, y = rng.randint(0, W - 8), rng.randint(0, H - 8)
        star = tinted(SHEET[72:80, 296:304], (200, 200, 255))
        star[..., 3] = 150
        d.paste(c, star, x, y)
    return c


def stand_in_ship(size=32, seed=1, colour=(120, 200, 255)):
    """A mirrored random hull standing in for the game's procedural ships."""
    rng = d.Lcg(seed)
    half = size // 4
    cells = np.zeros((size // 2, half), bool)
    for r in range(size // 2):
        for q in range(half):
            cells[r, q] = rng.uniform() < 0.25 + 0.6 * (q / half) * (1 - abs(r - size / 4) / (size / 4))
    grid = np.concatenate([cells, cells[:, ::-1]], axis=1)
    pic = d.canvas(size, size)
    big = np.kron(grid, np.ones((2, 2), bool))
    pic[big] = d.rgba(colour)
    pic[d.outline_of(big)] = d.rgba((20, 24, 50))
    return pic


def panel_screen(name, seed=3):
    c = backdrop(seed)
    put(c, load(name), 240, 400)
    return c


def hud(c, pause_icon=True):
    label(c, "0000012345\n$000000800", "score.fnt", 130, 770)
    label(c, "0012", "score.fnt", 410, 782)
    label(c, "003", "score.fnt", 422, 758)
    if pause_icon:
        put(c, load("pause-button.png"), 372, 759)


def menu():
    c = panel_screen("menu-blank.png")
    label(c, "Welcome back, pilots! Weekly table resets on Monday.", "pressstart-small.fnt", 240, 760, width=460)
    label(c, "v1.6.0", "pressstart2p-small.fnt", 480, 0, anchor=(1, 0))
    widget(c, (0, 248), (189, 21), 240, 512)
    widget(c, (0, 272), (189, 21), 240, 445, HIGHLIGHT)
    widget(c, (408, 264), (24, 40), 440, 444)
    widget(c, (440, 264), (24, 40), 40, 444)
    widget(c, (192, 320), (117, 21), 240, 208)
    widget(c, (0, 320), (189, 21), 240, 278)
    widget(c, (0, 296), (93, 21), 240, 356)
    widget(c, (96, 296), (95, 21), 240, 86)
    widget(c, (304, 280), (40, 40), 64, 64)
    return c


def pause():
    c = busy_wave()
    put(c, load("pause.png"), 240, 400)
    widget(c, (0, 248), (189, 21), 240, 128)
    widget(c, (0, 320), (189, 21), 240, 278)
    widget(c, (312, 320), (93, 21), 240, 400)
    widget(c, (224, 280), (40, 40), 64, 64)
    return c


def overlay_with_continue(name, y=48):
    c = panel_screen(name)
    widget(c, (0, 248), (189, 21), 240, y)
    return c


def config(name):
    c = panel_screen(name)
    widget(c, (0, 248), (189, 21), 240, 128)
    if name == "config.png":
        widget(c, (0, 488), (232, 21), 240, 256)
    label(c, "ACE", "pressstart2p-large.fnt", 240, 565)
    return c


def shop(weapon_view=False, selected_offer=None):
    c = backdrop(9)
    put(c, load("shop-base.png"), 240, 400)
    hud(c, pause_icon=False)
    for i in range(4):
        x = 81 + 107 * i if i < 3 else 401
        if i == selected_offer:
            widget(c, (126, 151), (99, 93), x, 626, (180, 76, 76))
        else:
            widget(c, (127, 152), (97, 91), x, 626)
        put(c, stand_in_ship(32, 10 + i, [(230, 120, 120), (120, 230, 150), (230, 200, 90), (160, 140, 255)][i]), 64 + 106 * i, 639)
        label(c, "%02d" % (3 + i), "pressstart-small.fnt", 113 + 107 * i, 660, (189, 57, 57))
        label(c, "%02d" % (5 + i), "pressstart-small.fnt", 113 + 107 * i, 640, (66, 57, 189))
        label(c, "%02d" % (2 + i), "pressstart-small.fnt", 113 + 107 * i, 620, (76, 189, 57))
        label(c, "$%d" % (1250 * (i + 1) + 37), "pressstart2p-extrasmall.fnt", 80 + 107 * i, 593)
    widget(c, (0, 176), (101, 23), 399, 550)
    label(c, "+$500", "pressstart2p-small.fnt", 175, 550, anchor=(1, 0.5))
    widget(c, (144, 112), (101, 23), 235, 550)
    names = ["Pulse Lv.3", "Needle Lv.2", "Twin Lv.1"]
    selected = 1 if weapon_view else -1
    for i in range(8):
        x = 237 if i % 2 == 0 else 377
        y = 334 - 42 * (i // 2)
        widget(c, (264, 464) if i == selected else (264, 416), (138, 39), x, y)
        text = names[i] if i < len(names) else "   NONE   "
        label(c, text, "pressstart2p-small.fnt", 235 if i % 2 == 0 else 377, y,
              (0, 0, 0) if i == selected else (17, 17, 17), width=120, align="center")
    put(c, stand_in_ship(48, 3), 94, 285)
    for k in range(5):
        put(c, tinted(SHEET[72:76, 304:308], (235, 235, 235)), 94 + (k % 2) * 8 - 4, 320 + 30 * k)
    if weapon_view:
        widget(c, (248, 0), (17, 127), 178, 422)
        widget(c, (272, 0), (17, 127), 438, 422)
        widget(c, (0, 0), (40, 40), 52, 150)
        label(c, "Needle Gun L2", "pressstart2p-small.fnt", 192, 484, anchor=(0, 1), width=230)
        label(c, "Fires thin fast needles that slip between armour plates.\n\nDPS: 120\n\n",
              "pressstart2p-small.fnt", 192, 454, anchor=(0, 1), width=230)
        label(c, "$450", "pressstart2p-small.fnt", 289, 378, anchor=(1, 0.5))
        widget(c, (0, 152), (114, 21), 362, 379)
    else:
        label(c, "Starling", "pressstart2p-small.fnt", 173, 482, anchor=(0, 0.5), width=200)
        label(c, "06", "pressstart2p-small.fnt", 185, 460, (189, 57, 57))
        label(c, "04", "pressstart2p-small.fnt", 185, 435, (66, 57, 189))
        label(c, "03", "pressstart2p-small.fnt", 185, 411, (76, 189, 57))
        widget(c, (144, 0), (29, 9), 223, 461)
        widget(c, (144, 16), (29, 9), 223, 437)
        widget(c, (176, 16), (49, 9), 233, 412)
        widget(c, (144, 32), (75, 9), 405, 482)
        label(c, "$120", "pressstart2p-small.fnt", 370, 453, anchor=(1, 0.5))
        label(c, "$1100", "pressstart2p-small.fnt", 370, 419, anchor=(1, 0.5))
        widget(c, (72, 80), (67, 29), 412, 455)
        widget(c, (72, 112), (67, 29), 412, 421)
    label(c, "$2400", "pressstart2p-large.fnt", 215, 150, anchor=(1, 0.5))
    widget(c, (272, 168), (204, 26), 348, 151)
    label(c, "$3200", "pressstart2p-large.fnt", 215, 111, anchor=(1, 0.5))
    widget(c, (0, 344), (204, 26), 348, 111, DISABLED)
    widget(c, (360, 352), (130, 30), 97, 198)
    widget(c, (0, 248), (189, 21), 240, 48)
    return c


def scores(name, page):
    c = backdrop(4)
    rows = []
    for i in range(12):
        prefix = "***  " if i == 2 else "%03d  " % (i + 1)
        rows.append("%s%5s  %04d  %010d\n\n" % (prefix, ["ACE", "NOVA", "???", "ZED", "KIRA", "-"][i % 6], 40 - i, 990000 - i * 41234))
    # the view shows the top 300 of its 2400 content: scrollbg centred at x 200, the label's
    # 380-wide box centred at x 190 (left edge 0)
    view = d.canvas(370, 300)
    bg = load("scrollbg.png")[0:300]
    left = bg.shape[1] // 2 - 200  # picture column at the view's left edge
    d.paste(view, bg[:, left:left + 370].copy(), 0, 0)
    text = font("pressstart2p-small.fnt").render("".join(rows), 370)
    d.paste(view, text[0:300].copy(), 0, 0)
    put(c, view, 55, 300, anchor=(0, 0))
    put(c, load(name), 240, 400)
    label(c, "0000012345\n$000000800", "score.fnt", 130, 770)
    if page is not None:
        widget(c, (408, 264), (24, 40), 440, 444)
        widget(c, (440, 264), (24, 40), 40, 444)
        widget(c, (0, 441), (249, 16), 240, 128)
    else:
        widget(c, (0, 424), (233, 16), 240, 128)
    if page == 2:
        label(c, "2026-12-23", "pressstart2p-large.fnt", 240, 650)
    widget(c, (0, 248), (189, 21), 240, 48)
    return c


def busy_wave():
    c = backdrop(7)
    rng = d.Lcg(99)
    with open(os.path.join(HERE, "bullet_sprites.json")) as f:
        bullets = json.load(f)["pictures"]
    for k in range(14):
        put(c, stand_in_ship(32, 40 + k, (230, 110 + 8 * k, 90)), 40 + (k % 7) * 66, 560 + (k // 7) * 90)
    put(c, stand_in_ship(48, 3), 240, 120)
    for k in range(60):
        b = bullets[k % len(bullets)]
        pic = SHEET[72 + b["y"]:72 + b["y"] + b["h"], 296 + b["x"]:296 + b["x"] + b["w"]]
        if k % 2:
            put(c, pic[::-1].copy(), rng.randint(20, 460), rng.randint(150, 560))
        else:
            put(c, tinted(pic, (235, 235, 235)), rng.randint(200, 280), rng.randint(150, 700))
    for k in range(40):
        col = (rng.randint(200, 250), rng.randint(100, 150), rng.randint(10, 60))
        p = tinted(SHEET[72:80, 296:304], col)
        s = rng.randint(2, 5)
        p = np.array(Image.fromarray(p).resize((8 * s // 2, 8 * s // 2), Image.NEAREST))
        put(c, p, 300 + rng.randint(-30, 30), 600 + rng.randint(-30, 30))
    for k, (x, y) in enumerate(((296, 0), (392, 0), (456, 0))):
        put(c, SHEET[y:y + 32, x:x + 32], 100 + 130 * k, 330)
    hud(c)
    put(c, SHEET[64:84, 144:166], 20, 730)
    bar = load("health.png")[0:8 * 60]
    put(c, bar, 472, 4 * 60)
    label(c, "STAGE CLEAR", "pressstart2p-large.fnt", 240, 400)
    return c


def main(argv):
    out = argv[1] if len(argv) > 1 else "/tmp/halcyra-preview"
    os.makedirs(out, exist_ok=True)
    shots = {
        "menu": menu(), "pause": pause(), "about": overlay_with_continue("about.png"),
        "help": overlay_with_continue("help.png"), "quickhelp": overlay_with_continue("quickhelp.png"),
        "dailychallenge": overlay_with_continue("dailychallenge.png"),
        "config": config("config.png"), "setname": config("setname.png"),
        "shop": shop(), "shop-weapon": shop(weapon_view=True, selected_offer=1),
        "scores-offline": scores("scores-offline.png", None),
        "scores-weekly": scores("scores-online-weekly.png", 0),
        "scores-daily": scores("scores-online-daily.png", 2),
        "busy-wave": busy_wave(),
    }
    for name, pic in shots.items():
        Image.fromarray(pic, "RGBA").save(os.path.join(out, name + ".png"))
    print("previews in " + out)


if __name__ == "__main__":
    main(sys.argv)
