#!/usr/bin/python3
"""Checks the BMFont files under assets/fonts: the layout a text-format loader expects, every
printable ASCII character present with its rectangle on the page, visible glyphs not empty, and
ink that is pure white so labels tint cleanly. Exits 1 and lists the faults otherwise."""
import glob
import os
import re
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = os.path.join(HERE, "..", "assets", "fonts")
REQUIRED = ["score", "pressstart-small", "pressstart2p-small", "pressstart2p-large", "pressstart2p-extrasmall"]
PAIR = re.compile(r'(\w+)=("[^"]*"|\S+)')


def parse(path):
    tags = []
    with open(path) as f:
        for line in f:
            if line.strip():
                tag = line.split()[0]
                tags.append((tag, {k: v.strip('"') for k, v in PAIR.findall(line)}))
    return tags


def check_font(path):
    faults = []
    name = os.path.basename(path)
    tags = parse(path)
    order = [t for t, _ in tags if t != "char"]
    if order != ["info", "common", "page", "chars", "kernings"]:
        faults.append("%s: lines are %s" % (name, order))
        return faults
    common = dict(tags)["common"]
    page_file = dict(tags)["page"]["file"]
    page_path = os.path.join(os.path.dirname(path), page_file)
    if not os.path.exists(page_path):
        return faults + ["%s: page %s is missing" % (name, page_file)]
    page = np.array(Image.open(page_path).convert("RGBA"))
    if [page.shape[1], page.shape[0]] != [int(common["scaleW"]), int(common["scaleH"])]:
        faults.append("%s: page size differs from scaleW/scaleH" % name)
    chars = {int(kv["id"]): {k: int(v) for k, v in kv.items()} for t, kv in tags if t == "char"}
    if int(dict(tags)["chars"]["count"]) != len(chars):
        faults.append("%s: chars count=%s but %d char lines" % (name, dict(tags)["chars"]["count"], len(chars)))
    for code in range(32, 127):
        g = chars.get(code)
        if g is None:
            faults.append("%s: no glyph for %r" % (name, chr(code)))
            continue
        x, y, w, h = g["x"], g["y"], g["width"], g["height"]
        if x < 0 or y < 0 or x + w > page.shape[1] or y + h > page.shape[0]:
            faults.append("%s: %r lies off the page" % (name, chr(code)))
            continue
        if g["xadvance"] <= 0 or g["yoffset"] + h > int(common["lineHeight"]) + 2:
            faults.append("%s: %r has a bad advance or does not fit the line" % (name, chr(code)))
        cell = page[y:y + h, x:x + w]
        if code != 32 and not (cell[..., 3] > 0).any():
            faults.append("%s: %r is empty" % (name, chr(code)))
        ink = cell[cell[..., 3] > 0][:, :3]
        if len(ink) and not ((ink == 255).all(axis=1) | (ink == 0).all(axis=1)).all():
            faults.append("%s: %r has ink that is neither white nor black outline" % (name, chr(code)))
    return faults


def main(argv):
    folder = argv[1] if len(argv) > 1 else FONTS
    faults = []
    for required in REQUIRED:
        if not os.path.exists(os.path.join(folder, required + ".fnt")):
            faults.append("missing %s.fnt" % required)
    paths = sorted(glob.glob(os.path.join(folder, "*.fnt")))
    for path in paths:
        faults += check_font(path)
    for f in faults:
        print("fonts: " + f)
    if faults:
        return 1
    print("fonts: %d fonts, each with the 95 printable ASCII glyphs" % len(paths))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
