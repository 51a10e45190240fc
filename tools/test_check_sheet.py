#!/usr/bin/python3
"""The sheet checker must catch the faults it exists for, not only pass on the real sheet."""
import copy
import os
import sys
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_sheet  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


class CheckSheetTest(unittest.TestCase):
    def setUp(self):
        self.layout, self.bullets = check_sheet.load(os.path.join(HERE, "sheet_layout.json"),
                                                     os.path.join(HERE, "bullet_sprites.json"))
        self.pixels = np.array(Image.open(os.path.join(HERE, "..", "assets", "sprites.png")).convert("RGBA"))

    def faults(self, pixels=None):
        img = Image.fromarray(self.pixels if pixels is None else pixels, "RGBA")
        return check_sheet.check(self.layout, self.bullets, img)

    def test_generated_sheet_passes(self):
        self.assertEqual(self.faults(), [])

    def test_blank_rectangles_are_reported(self):
        for name in ("particle", "menu_previous", "offer_frame"):
            x, y, w, h = next(p["rect"] for p in self.layout["pictures"] if p["name"] == name)
            pixels = self.pixels.copy()
            pixels[y:y + h, x:x + w, 3] = 0
            self.assertTrue(any(name + " " in f and "empty" in f for f in self.faults(pixels)), name)

    def test_overlaps_are_reported_unless_declared(self):
        moved = copy.deepcopy(self.bullets)
        moved["pictures"][1]["x"] = moved["pictures"][0]["x"] + 1  # onto the pellet
        self.assertTrue(any("overlaps" in f for f in check_sheet.check(self.layout, moved, Image.fromarray(self.pixels))))
        undeclared = copy.deepcopy(self.layout)
        for p in undeclared["pictures"]:
            p.pop("contains", None)
        found = check_sheet.check(undeclared, self.bullets, Image.fromarray(self.pixels))
        self.assertTrue(any("offer_frame_selected" in f and "overlaps" in f for f in found))

    def test_bullets_must_stay_in_their_area(self):
        for change in ({"x": 214, "w": 4}, {"y": 60, "h": 8}, {"x": 2, "y": 2}):
            moved = copy.deepcopy(self.bullets)
            moved["pictures"][-1].update(change)
            self.assertTrue(check_sheet.check(self.layout, moved, Image.fromarray(self.pixels)), change)


if __name__ == "__main__":
    unittest.main()
