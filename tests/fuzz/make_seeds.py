#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into tests/fuzz/corpus/, small, from the shipped files
and the exchange forms. corpus/save/first-stage-run is not made here: the game wrote it (the
bot's first stage, then the menu's exit). Inputs that once failed stay in corpus/*/regression-*."""
import hashlib
import json
import pathlib
import shutil

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "tests/fuzz/corpus"
RS = "\x1e"  # separates the files of one input


def write(target, name, text):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    data = text.encode() if isinstance(text, str) else text
    (folder / name).write_bytes(data)


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def catalogues():
    weapons = json.loads((ROOT / "data/weapons.json").read_text())
    paths = json.loads((ROOT / "data/path.json").read_text())
    names = json.loads((ROOT / "data/names.json").read_text())
    excerpt = {"weapons": weapons["weapons"][:3]}
    write("catalogues", "shipped-excerpt", RS.join([compact(excerpt), compact(paths[:3]), compact(names[:40])]))


def settings():
    save = (CORPUS / "save/first-stage-run").read_text()
    typical = {"can_continue": 1, "name": "ACE", "save": save, "scores": "[]", "seen_tutorial": 1,
               "volume": 2, "daily:2026-12-23": 1, "day": "2026-12-23", "watches": 3}
    write("settings", "typical", json.dumps(typical, indent=2, sort_keys=True) + "\n")
    write("settings", "empty", "{}\n")


def replies():
    config = {"display_advertising": True, "day": "2026-12-23", "message": "DOUBLE CASH ALL WEEKEND"}
    entry = lambda name, level, score, own=0: {"name": name, "level": level, "score": score, "c": own}
    tables = {"day": "2026-12-23",
              "weekly": [entry("ACE", 12, 5000, 1), entry("BETTY", "9", "4000")],
              "alltime": [entry("ZED", 40, 99000)], "daily": []}
    write("replies", "config-and-tables", compact(config) + RS + compact(tables))


def fonts_and_pictures():
    for name in ["fonts/pressstart-small.fnt"]:
        shutil.copy(ROOT / "assets" / name, CORPUS / "bmfont" / pathlib.Path(name).name)
    shutil.copy(ROOT / "tests/fixtures/mini.fnt", CORPUS / "bmfont/mini.fnt")
    for name in ["empty.png", "health-okay.png", "icon-64.png"]:
        shutil.copy(ROOT / "assets" / name, CORPUS / "png" / name)


def submissions():
    def body(daily):
        fields = "name=ACE&level=3&score=1500&version=v1.6.0&time_played=\"2.500000\""
        if daily:
            fields += "&daily=2026-12-23"
        digest = hashlib.md5(fields.encode()).hexdigest()
        text = "name=ACE&level=3&score=1500&version=v1.6.0&hash=%s&time_played=2.500000" % digest
        if daily:
            text += "&daily=2026-12-23"
        return text + '&ship={"player":{"name":"Kestrel","x":240.0,"y":150.0}}\n'
    write("submission", "normal-run", body(False))
    write("submission", "daily-run", body(True))


if __name__ == "__main__":
    for folder in ["bmfont", "png"]:
        (CORPUS / folder).mkdir(parents=True, exist_ok=True)
    catalogues()
    settings()
    replies()
    fonts_and_pictures()
    submissions()
