#!/usr/bin/python3
"""Checks sprites.png against its rectangle tables (tools/sheet_layout.json, tools/bullet_sprites.json).

Every picture must lie on the sheet and be painted (some pixel not fully transparent), no two
pictures may overlap unless the table says one contains the other, and bullet pictures must stay
inside the bullet area clear of the particle square. Exits 1 and lists the faults otherwise.
"""
import json
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
BULLET_AREA = (216, 64)


def load(layout_path, bullets_path):
    with open(layout_path) as f:
        layout = json.load(f)
    with open(bullets_path) as f:
        bullets = json.load(f)
    return layout, bullets


def pictures(layout, bullets):
    """(name, (x, y, w, h), names it may contain) for every picture, bullets in sheet coordinates."""
    out = [(p["name"], tuple(p["rect"]), set(p.get("contains", []))) for p in layout["pictures"]]
    ox, oy = bullets["origin"]
    for b in bullets["pictures"]:
        out.append(("bullet " + b["name"], (ox + b["x"], oy + b["y"], b["w"], b["h"]), set()))
    return out


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


def check(layout, bullets, image):
    faults = []
    alpha = np.array(image.convert("RGBA"))[..., 3]
    height, width = alpha.shape
    if [width, height] != list(layout["size"]):
        faults.append("sheet is %dx%d, the table says %dx%d" % (width, height, *layout["size"]))
    names = [b["name"] for b in bullets["pictures"]]
    if len(set(names)) != len(names):
        faults.append("bullet names repeat")
    for b in bullets["pictures"]:
        r = (b["x"], b["y"], b["w"], b["h"])
        if b["w"] <= 0 or b["h"] <= 0 or not inside(r, (0, 0) + BULLET_AREA):
            faults.append("bullet %s %s leaves the bullet area" % (b["name"], r))
        if overlap(r, (0, 0, 8, 8)):
            faults.append("bullet %s %s covers the particle square" % (b["name"], r))
    pics = pictures(layout, bullets)
    for name, (x, y, w, h), _ in pics:
        if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > width or y + h > height:
            faults.append("%s %s is not on the sheet" % (name, (x, y, w, h)))
        elif not alpha[y:y + h, x:x + w].any():
            faults.append("%s %s is empty" % (name, (x, y, w, h)))
    for i, (na, ra, ca) in enumerate(pics):
        for nb, rb, cb in pics[i + 1:]:
            if not overlap(ra, rb):
                continue
            allowed = (nb in ca and inside(rb, ra)) or (na in cb and inside(ra, rb))
            if not allowed:
                faults.append("%s %s overlaps %s %s" % (na, ra, nb, rb))
    return faults


def main(argv):
    layout_path = os.path.join(HERE, "sheet_layout.json")
    bullets_path = os.path.join(HERE, "bullet_sprites.json")
    sheet_path = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "assets", "sprites.png")
    layout, bullets = load(layout_path, bullets_path)
    faults = check(layout, bullets, Image.open(sheet_path))
    for f in faults:
        print("sprites.png: " + f)
    if faults:
        return 1
    print("sprites.png: %d pictures, all painted, none overlapping" % len(pictures(layout, bullets)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
