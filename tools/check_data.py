#!/usr/bin/python3
"""Checks the game's three data catalogues before they ship.

    tools/check_data.py                  check data/weapons.json, data/path.json, data/names.json
    tools/check_data.py --sprites FILE   use another bullet picture table
    tools/check_data.py --self-test      prove that every check fires on a broken catalogue

Weapons: ids in order, the fallback (0), the extra mount (1), the rocket pod whose upgrade 8
carries the salvo rocket (14), the shop's boost weapon (16), upgrade counts, bullets, the
non-negative random bounds, every bullet picture one of the rectangles of the bullet table,
early weapons fair in enemy hands.
Formations: every group has points, a formation for the first ordinary wave and one for the
first stage's last wave, ships enter and leave outside the field, endless groups never hold
a wave, and every formation is flown frame by frame (no player, nobody shot down) to prove
that no ship gets stuck and the wave ends.
Names: at least 120 distinct short names.

Exits with status 1 and one line per fault when anything is wrong.
"""
import json
import math
import os
import sys
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIELD_W, FIELD_H = 480, 800
SIZE_BY_TIER = {0: 32, 1: 32, 2: 64, 3: 128}

INT_MEMBERS = ("angle", "speed", "layer", "arc", "rotate", "track", "trail", "explode", "explode_radius",
               "damage", "passthrough", "size_x", "size_y", "offset_x", "offset_y", "width", "height")
NUM_MEMBERS = ("angle_max", "angle_min", "lifetime", "arc_delay", "rotate_delay", "track_frequency",
               "trail_frequency", "trail_size_min", "trail_size_max")
COLOUR_MEMBERS = ("trail_color", "trail_color_variation", "explode_color", "explode_color_variation")

# Early weapons are fitted to enemies from the first wave on: a single bullet and a whole shot of
# the two lowest levels (enemy clones fire level 0 or 1) must stay gentle for a ~224 hp ship.
EARLY_POWER = 10
EARLY_MAX_BULLET = 20
EARLY_MAX_SHOT = 36
EARLY_MAX_SPEED = 30000


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def is_num(v):
    return (isinstance(v, (int, float))) and not isinstance(v, bool)


# ---------------------------------------------------------------------------------------------
# weapons

def load_pictures(doc):
    rects = {}
    for p in doc.get("pictures", []):
        rects[(p["x"], p["y"], p["w"], p["h"])] = p.get("name", "?")
    return rects


def check_bullet(where, b, rects):
    errs = []
    for k in INT_MEMBERS:
        if not is_int(b.get(k)):
            errs.append(f"{where}: '{k}' must be an integer, is {b.get(k)!r}")
    for k in NUM_MEMBERS:
        if not is_num(b.get(k)):
            errs.append(f"{where}: '{k}' must be a number, is {b.get(k)!r}")
    for k in COLOUR_MEMBERS:
        c = b.get(k)
        if not (isinstance(c, list) and len(c) == 3 and all(is_int(x) for x in c)):
            errs.append(f"{where}: '{k}' must be three integers, is {c!r}")
        elif any(x > 255 for x in c) or (k in ("trail_color", "explode_color") and any(x < 0 for x in c)):
            errs.append(f"{where}: '{k}' {c} leaves the 0-255 colour range")
    if errs:
        return errs
    if b["angle_max"] < 0:
        errs.append(f"{where}: angle_max {b['angle_max']} is negative")
    if b["explode_radius"] < 0:
        errs.append(f"{where}: explode_radius {b['explode_radius']} is negative")
    for k in ("trail_color_variation", "explode_color_variation"):
        if any(x < 0 for x in b[k]):
            errs.append(f"{where}: {k} {b[k]} has a negative component")
    if b["explode"] and b["explode_radius"] < 4:
        errs.append(f"{where}: explodes with radius {b['explode_radius']} (fewer than one puff)")
    if b["damage"] < 1:
        errs.append(f"{where}: damage {b['damage']} does nothing")
    if b["lifetime"] <= 0:
        errs.append(f"{where}: lifetime {b['lifetime']} expires at once")
    if b["speed"] < 3600:
        errs.append(f"{where}: speed {b['speed']} moves less than a point a frame (the bullet stands still)")
    if b["trail"] and b["trail_size_min"] > b["trail_size_max"]:
        errs.append(f"{where}: trail_size_min above trail_size_max")
    rect = (b["offset_x"], b["offset_y"], b["width"], b["height"])
    if rect not in rects:
        errs.append(f"{where}: picture {rect} is not a rectangle of the bullet table")
    if b["size_x"] != b["width"] or b["size_y"] != b["height"]:
        errs.append(f"{where}: size {b['size_x']}x{b['size_y']} differs from its picture {b['width']}x{b['height']}")
    return errs


# The shop writes in an 8-point bitmap font of the printable ASCII set, 8 points a glyph:
# slot labels "Name Lv.10" are 120 points wide, the weapon panel 230 (28 glyphs a line).  The
# description shares the panel with the "DPS:" line, which must stay above the price label, so
# a description may wrap to at most three lines.
PANEL_COLUMNS = 28
SLOT_COLUMNS = 15
DESCRIPTION_LINES = 3


def printable(text):
    return all(32 <= ord(c) <= 126 for c in text)


def check_texts(wh, w):
    errs = []
    for k in ("name", "full_name", "description"):
        if not (isinstance(w.get(k), str) and w[k].strip()):
            errs.append(f"{wh}: '{k}' is missing or empty")
        elif not printable(w[k]):
            errs.append(f"{wh}: '{k}' has characters the shop's font cannot draw")
    if errs:
        return errs
    if len(w["name"]) > 10:
        errs.append(f"{wh}: name {w['name']!r} is longer than 10 characters")
    levels = w.get("max_upgrades") if is_int(w.get("max_upgrades")) else 1
    if len(f"{w['name']} Lv.{levels}") > SLOT_COLUMNS:
        errs.append(f"{wh}: slot label '{w['name']} Lv.{levels}' does not fit its 120-point slot")
    if len(f"{w['full_name']} L{levels}") > PANEL_COLUMNS:
        errs.append(f"{wh}: title '{w['full_name']} L{levels}' wraps in the weapon panel")
    lines = textwrap.wrap(w["description"], PANEL_COLUMNS)
    if len(lines) > DESCRIPTION_LINES:
        errs.append(f"{wh}: description wraps to {len(lines)} lines in the weapon panel, at most {DESCRIPTION_LINES} fit")
    return errs


def check_weapons(doc, rects):
    errs = []
    weapons = doc.get("weapons") if isinstance(doc, dict) else None
    if not isinstance(weapons, list):
        return ["weapons: the document needs a \"weapons\" array"]
    if len(weapons) < 17:
        errs.append(f"weapons: {len(weapons)} weapons, at least 17 (ids 0-16) are needed")
    for i, w in enumerate(weapons):
        wh = f"weapon {i}"
        if w.get("id") != i:
            errs.append(f"{wh}: id {w.get('id')!r} differs from its position {i}")
        for k in ("power", "cost", "max_upgrades", "aim"):
            if not is_int(w.get(k)):
                errs.append(f"{wh}: '{k}' must be an integer, is {w.get(k)!r}")
        errs += check_texts(wh, w)
        ups = w.get("upgrades")
        if not isinstance(ups, list) or not ups:
            errs.append(f"{wh}: no upgrades")
            continue
        mu = w.get("max_upgrades")
        if is_int(mu) and not 1 <= mu <= len(ups):
            errs.append(f"{wh}: max_upgrades {mu} outside 1..{len(ups)} (the number of upgrades)")
        if is_int(w.get("cost")) and w["cost"] < 1:
            errs.append(f"{wh}: cost {w['cost']} (trading must cost something)")
        prev_cost = None
        for j, u in enumerate(ups):
            uh = f"{wh} upgrade {j}"
            if u.get("id") != j:
                errs.append(f"{uh}: id {u.get('id')!r} differs from its position {j}")
            if not is_int(u.get("cost")):
                errs.append(f"{uh}: 'cost' must be an integer")
            elif j >= 1:
                if prev_cost is not None and u["cost"] <= prev_cost:
                    errs.append(f"{uh}: cost {u['cost']} does not rise above the level before ({prev_cost})")
                prev_cost = u["cost"]
            if not is_num(u.get("cooldown")) or u["cooldown"] <= 0:
                errs.append(f"{uh}: cooldown {u.get('cooldown')!r} must be above 0")
            bl = u.get("bullets")
            if not isinstance(bl, list) or not bl:
                errs.append(f"{uh}: has no bullets")
                continue
            for m, b in enumerate(bl):
                errs += check_bullet(f"{uh} bullet {m}", b, rects)
        # enemies fire levels 0 and 1 of whatever they carry; early weapons reach them from wave 1
        if is_int(w.get("power")) and w["power"] <= EARLY_POWER:
            for u in ups[:2]:
                bl = [b for b in u.get("bullets", []) if is_int(b.get("damage"))]
                if any(b["damage"] > EARLY_MAX_BULLET for b in bl):
                    errs.append(f"{wh} upgrade {u.get('id')}: an early weapon's bullet deals more than {EARLY_MAX_BULLET}")
                if sum(b["damage"] for b in bl) > EARLY_MAX_SHOT:
                    errs.append(f"{wh} upgrade {u.get('id')}: an early weapon's shot deals more than {EARLY_MAX_SHOT}")
                if any(is_int(b.get("speed")) and b["speed"] > EARLY_MAX_SPEED for b in bl):
                    errs.append(f"{wh} upgrade {u.get('id')}: an early weapon's bullet is faster than {EARLY_MAX_SPEED}")
                if any(b.get("track") or b.get("passthrough") or b.get("explode") for b in bl):
                    errs.append(f"{wh} upgrade {u.get('id')}: early weapons neither home, pierce nor explode")
    if errs:
        return errs

    w0 = weapons[0]
    if w0["power"] != 0:
        errs.append(f"weapon 0: the fallback must have power 0, has {w0['power']}")
    if len(w0["upgrades"][0]["bullets"]) != 1:
        errs.append("weapon 0: the fallback fires a single bullet")
    if weapons[1]["power"] > 1:
        errs.append(f"weapon 1: the extra mount of every ship must be available from wave 1, power is {weapons[1]['power']}")
    if any(b["arc"] for u in weapons[1]["upgrades"] for b in u["bullets"]):
        errs.append("weapon 1: sits on the centre mount, where arcs never bend; it must fly straight")
    w14 = weapons[14]
    if len(w14["upgrades"]) < 9:
        errs.append(f"weapon 14: has {len(w14['upgrades'])} upgrades, the salvo rocket needs upgrade 8")
    else:
        s = w14["upgrades"][8]["bullets"][0]
        if not s["track"]:
            errs.append("weapon 14 upgrade 8 bullet 0: the salvo rocket must home (track)")
        if s["damage"] < 60:
            errs.append(f"weapon 14 upgrade 8 bullet 0: the salvo rocket is weak ({s['damage']} damage)")
        if not s["rotate"]:
            errs.append("weapon 14 upgrade 8 bullet 0: the salvo rocket starts at rest and must turn its picture to its course")
    w16 = weapons[16]
    if len(w16["upgrades"]) < 9 or w16["max_upgrades"] < 9:
        errs.append("weapon 16: the shop's boost is mounted at level 8 and needs at least 9 usable upgrades")
    else:
        def dps(u):
            return sum(b["damage"] for b in u["bullets"]) / u["cooldown"]
        tops = sorted(dps(w["upgrades"][w["max_upgrades"] - 1]) for i, w in enumerate(weapons) if i != 16)
        median = tops[len(tops) // 2]
        if dps(w16["upgrades"][8]) < median:
            errs.append(f"weapon 16: the boost at level 8 ({dps(w16['upgrades'][8]):.0f} damage a second) is weaker "
                        f"than the median weapon at its top level ({median:.0f})")
    return errs


# ---------------------------------------------------------------------------------------------
# formations

def group_size(g):
    return SIZE_BY_TIER.get(g.get("tier", 1), 32)


def pt(p, n):
    x, y = p.get("point", [0, 0])
    ox, oy = p.get("offset", [0, 0])
    return x + ox * n, y + oy * n


def entering(x, y, size):
    return y > FIELD_H + size or x < -max(64, size // 2) or x > FIELD_W + max(64, size // 2)


def leaving(x, y, size):
    """Out of sight when the ship arrives, i.e. anywhere within its arrival radius (size) of the point."""
    m = size // 2 + size
    return y > FIELD_H + m or y < -m or x < -m or x > FIELD_W + m


def check_paths(doc):
    errs = []
    if not isinstance(doc, list) or not doc:
        return ["paths: the document must be a non-empty array of formations"]
    if not any(isinstance(p, dict) and p.get("type") == 0 and is_int(p.get("power")) and p["power"] <= 1 for p in doc):
        errs.append("paths: no ordinary (type 0) formation with power <= 1 for the first waves")
    if not any(isinstance(p, dict) and p.get("type") == 1 and is_int(p.get("power")) and p["power"] <= 4 for p in doc):
        errs.append("paths: no finale (type 1) formation with power <= 4 for the first stage's last wave")
    names = set()
    for i, f in enumerate(doc):
        fh = f"formation {i} ({f.get('name', '?')})"
        if not isinstance(f.get("name"), str) or not f["name"]:
            errs.append(f"{fh}: has no name")
        elif f["name"] in names:
            errs.append(f"{fh}: name used twice")
        names.add(f.get("name"))
        if f.get("author") != "Halcyra team":
            errs.append(f"{fh}: author {f.get('author')!r}")
        if f.get("type") not in (0, 1):
            errs.append(f"{fh}: type {f.get('type')!r} is neither 0 nor 1")
        if not is_int(f.get("power")) or f["power"] < 0:
            errs.append(f"{fh}: power {f.get('power')!r}")
        ships = f.get("ships")
        if not isinstance(ships, list) or not ships:
            errs.append(f"{fh}: has no ship groups")
            continue
        if not any(is_int(g.get("qty")) and g["qty"] > 0 for g in ships):
            errs.append(f"{fh}: only endless groups; the wave would end on its first frame")
        for j, g in enumerate(ships):
            gh = f"{fh} group {j}"
            path = g.get("path")
            if not isinstance(path, list) or not path:
                errs.append(f"{gh}: has no points")
                continue
            if g.get("tier") not in (1, 2, 3):
                errs.append(f"{gh}: tier {g.get('tier')!r} is not 1, 2 or 3")
            if g.get("type") not in (0, 1, 2, 3):
                errs.append(f"{gh}: type {g.get('type')!r} is not 0-3")
            qty = g.get("qty")
            if not is_int(qty) or qty == 0 or qty < -1:
                errs.append(f"{gh}: qty {qty!r} must be a positive count or -1")
                continue
            if not all(is_num(g.get(k)) and g[k] >= 0 for k in ("creation_delay", "separation_delay")):
                errs.append(f"{gh}: delays must be numbers >= 0")
            bad = [p for p in path if not (isinstance(p.get("point"), list) and len(p["point"]) == 2
                                           and isinstance(p.get("offset"), list) and len(p["offset"]) == 2
                                           and all(is_int(v) for v in p["point"] + p["offset"])
                                           and is_num(p.get("delay")) and p["delay"] >= 0
                                           and is_int(p.get("fire")) and p["fire"] >= -1)]
            if bad:
                errs.append(f"{gh}: malformed point {bad[0]!r}")
                continue
            if g.get("repeat") and qty > 0:
                errs.append(f"{gh}: a looping group with a count never leaves and holds the wave open forever")
            if qty < 0 and any(p["offset"] != [0, 0] for p in path):
                errs.append(f"{gh}: an endless group cannot use offsets (its n-th ship would fly ever further away)")
            if len(path) < 2:
                errs.append(f"{gh}: a single point gives its ships nowhere to fly")
                continue
            size = group_size(g)
            count = qty if qty > 0 else 1
            for n in range(count):
                x, y = pt(path[0], n)
                if not entering(x, y, size):
                    errs.append(f"{gh} ship {n}: enters at ({x}, {y}), inside or at the edge of the field")
                    break
            if not g.get("repeat"):
                for n in range(count):
                    x, y = pt(path[-1], n)
                    if not leaving(x, y, size):
                        errs.append(f"{gh} ship {n}: its path ends at ({x}, {y}), where it would vanish in sight")
                        break
    return errs


class Flyer:
    """One enemy ship as the path logic steers it: acceleration, friction, dead zones, waits."""

    def __init__(self, group, index, n, speed):
        self.g, self.index, self.n = group, index, n
        self.size = group_size(group)
        self.speed = speed
        self.vx = self.vy = 0
        self.mx = self.my = 0
        self.active = True
        self.point_index = 0
        self.waiting = False
        self.wait_timer = self.wait_time = 0.0
        self.x, self.y = map(float, pt(group["path"][0], n))
        p1 = self.point(1)
        self.target = pt(p1, n) if p1 else (0, 0)
        self.since_arrival = 0.0

    def point(self, i):
        path = self.g["path"]
        if i >= len(path):
            return path[i % len(path)] if self.g.get("repeat") else None
        if i < 0:
            return path[-1] if self.g.get("repeat") else None
        return path[i]

    def tick(self, dt):
        self.wait_timer += dt
        for axis in ("x", "y"):
            v = getattr(self, "v" + axis)
            if v:
                setattr(self, axis, getattr(self, axis) + int(v / 60) * dt)
                if not getattr(self, "m" + axis):
                    v -= int(v * 0.25)
                    if abs(v) < self.speed // 20:
                        v = 0
                    setattr(self, "v" + axis, v)
        self.mx = self.my = 0

    def push(self, axis, sign, dt):
        v = getattr(self, "v" + axis)
        setattr(self, "m" + axis, 1)
        if sign > 0 and v < self.speed:
            setattr(self, "v" + axis, int(v + self.speed * dt))
        elif sign < 0 and v > -self.speed:
            setattr(self, "v" + axis, int(v - self.speed * dt))

    def steer(self, dt):
        """Returns 'left' when the ship flew its whole path."""
        if self.waiting:
            if self.wait_timer > self.wait_time:
                self.waiting = False
            return None
        if self.target == (0, 0):
            return None
        self.since_arrival += dt
        tx, ty = self.target
        d = int(math.hypot(tx - self.x, ty - self.y))
        if d > self.size:
            h = self.size // 2
            if tx - self.x > h:
                self.push("x", 1, dt)
            elif self.x - tx > h:
                self.push("x", -1, dt)
            if ty - self.y > h:
                self.push("y", 1, dt)
            elif self.y - ty > h:
                self.push("y", -1, dt)
            return None
        self.point_index += 1
        self.since_arrival = 0.0
        reached = self.point(self.point_index)
        following = self.point(self.point_index + 1)
        if following is None:
            self.active = False
            return "left"
        self.target = pt(following, self.n)
        if reached is not None:
            self.wait_time = reached["delay"]
            self.wait_timer = 0.0
            self.waiting = True
        return None


def variant_speed(g, base):
    typ = g.get("type", 0)
    if g.get("tier") == 3 and typ == 0:
        typ = 3
    return int(base * {0: 0.9, 1: 0.9, 2: 1.2, 3: 1.0}[typ])


def fly(formation, base_speed, limit=240.0, dt=1 / 60):
    """Flies a formation with every ship at one speed; returns (seconds until the wave ended, faults)."""
    groups = formation["ships"]
    timers = [0.0] * len(groups)
    sent = [0] * len(groups)
    ships = []
    errs = []
    name = formation.get("name", "?")
    t = 0.0
    while t < limit:
        for s in ships:
            if s.active:
                s.tick(dt)
        main_alive = sum(1 for s in ships if s.active and s.g["qty"] != -1)
        finished = all(sent[i] >= g["qty"] for i, g in enumerate(groups) if g["qty"] > 0)
        if main_alive == 0 and finished:
            return t, errs
        for i in range(len(timers)):
            timers[i] += dt
        released = True
        while released:
            released = False
            for i, g in enumerate(groups):
                if g["qty"] > 0 and sent[i] >= g["qty"]:
                    continue
                if sum(1 for s in ships if s.active) >= 30:
                    continue
                due = g["creation_delay"] if sent[i] == 0 else g["separation_delay"]
                if timers[i] < due:
                    continue
                ships.append(Flyer(g, i, sent[i], variant_speed(g, base_speed)))
                timers[i] = 0.0
                sent[i] += 1
                released = True
        for s in ships:
            if s.active:
                s.steer(dt)
                if s.active and not s.waiting and s.since_arrival > 20.0:
                    errs.append(f"{name}: group {s.index} ship {s.n} at speed {s.speed} is stuck near "
                                f"({int(s.x)}, {int(s.y)}) flying to {s.target}")
                    s.active = False
        t += dt
    errs.append(f"{name}: the wave is still running after {int(limit)} s at speed {base_speed}")
    return limit, errs


def fly_all(doc):
    errs = []
    times = {}
    for f in doc:
        spans = []
        for speed in (11000, 15000, 26000):
            secs, e = fly(f, speed)
            errs += e
            spans.append(secs)
        times[f["name"]] = spans
    return errs, times


# ---------------------------------------------------------------------------------------------
# names

def check_names(doc):
    if not isinstance(doc, list):
        return ["names: the document must be an array of strings"]
    errs = []
    if len(doc) < 120:
        errs.append(f"names: {len(doc)} names, at least 120 are needed")
    seen = set()
    for n in doc:
        if not isinstance(n, str) or not n.strip():
            errs.append(f"names: {n!r} is not a name")
            continue
        if not printable(n):
            errs.append(f"names: {n!r} has characters the font cannot draw")
        if len(n) > 16:
            errs.append(f"names: {n!r} is longer than 16 characters")
        if n.lower() in seen:
            errs.append(f"names: {n!r} appears twice")
        seen.add(n.lower())
    return errs


# ---------------------------------------------------------------------------------------------

def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def run(data_dir, sprites_path, verbose=True):
    errs = []
    try:
        rects = load_pictures(read_json(sprites_path))
    except (OSError, ValueError, KeyError) as e:
        return [f"bullet table {sprites_path}: {e}"]
    docs = {}
    for name in ("weapons", "path", "names"):
        try:
            docs[name] = read_json(os.path.join(data_dir, name + ".json"))
        except (OSError, ValueError) as e:
            errs.append(f"data/{name}.json: {e}")
    if "weapons" in docs:
        errs += check_weapons(docs["weapons"], rects)
    if "path" in docs:
        perrs = check_paths(docs["path"])
        errs += perrs
        if not perrs:
            ferrs, times = fly_all(docs["path"])
            errs += ferrs
            if verbose:
                for f in docs["path"]:
                    lo, mid, hi = times[f["name"]]
                    print(f"  type {f['type']} power {f['power']:3d}  {f['name']:<22s} wave lasts "
                          f"{lo:5.1f} s (slowest) {mid:5.1f} s {hi:5.1f} s (fastest)")
    if "names" in docs:
        errs += check_names(docs["names"])
    if verbose and not errs:
        w = docs["weapons"]["weapons"]
        print(f"{len(w)} weapons, {sum(len(x['upgrades']) for x in w)} upgrade levels; "
              f"{len(docs['path'])} formations; {len(docs['names'])} names: all checks passed")
    return errs


def self_test(sprites_path):
    """Breaks a copy of the shipped data in many ways and makes sure each fault is reported."""
    rects = load_pictures(read_json(sprites_path))
    weapons = read_json(os.path.join(ROOT, "data", "weapons.json"))
    paths = read_json(os.path.join(ROOT, "data", "path.json"))
    names = read_json(os.path.join(ROOT, "data", "names.json"))
    failures = []

    def expect(what, errs, needle):
        if not any(needle in e for e in errs):
            failures.append(f"{what}: expected a fault mentioning {needle!r}, got {errs[:3]}")

    def wcopy():
        return json.loads(json.dumps(weapons))

    def pcopy():
        return json.loads(json.dumps(paths))

    assert not check_weapons(weapons, rects) and not check_paths(paths) and not check_names(names), \
        "the shipped data must be clean before it can be broken"
    weapon_cases = [
        ("short catalogue", lambda d: d["weapons"].__delitem__(slice(16, None)), "at least 17"),
        ("id out of order", lambda d: d["weapons"][3].__setitem__("id", 4), "differs from its position"),
        ("upgrade id out of order", lambda d: d["weapons"][5]["upgrades"][2].__setitem__("id", 7), "differs from its position"),
        ("max_upgrades too high", lambda d: d["weapons"][2].__setitem__("max_upgrades", 99), "max_upgrades 99"),
        ("max_upgrades zero", lambda d: d["weapons"][2].__setitem__("max_upgrades", 0), "max_upgrades 0"),
        ("upgrade without bullets", lambda d: d["weapons"][7]["upgrades"][1].__setitem__("bullets", []), "has no bullets"),
        ("negative angle_max", lambda d: d["weapons"][4]["upgrades"][0]["bullets"][0].__setitem__("angle_max", -3), "angle_max -3"),
        ("negative explode radius", lambda d: d["weapons"][7]["upgrades"][0]["bullets"][0].__setitem__("explode_radius", -8), "explode_radius -8"),
        ("negative colour variation", lambda d: d["weapons"][9]["upgrades"][0]["bullets"][0].__setitem__("trail_color_variation", [0, -1, 0]), "negative component"),
        ("picture off the table", lambda d: d["weapons"][2]["upgrades"][0]["bullets"][0].__setitem__("offset_x", 201), "not a rectangle"),
        ("size differs from picture", lambda d: d["weapons"][2]["upgrades"][0]["bullets"][0].__setitem__("size_y", 3), "differs from its picture"),
        ("lifetime missing", lambda d: d["weapons"][1]["upgrades"][0]["bullets"][0].pop("lifetime"), "'lifetime' must be a number"),
        ("bullet too slow to move", lambda d: d["weapons"][1]["upgrades"][0]["bullets"][0].__setitem__("speed", 3000), "stands still"),
        ("fallback with power", lambda d: d["weapons"][0].__setitem__("power", 3), "fallback must have power 0"),
        ("salvo rocket without homing", lambda d: d["weapons"][14]["upgrades"][8]["bullets"][0].__setitem__("track", 0), "must home"),
        ("pod too short for the salvo", lambda d: d["weapons"][14]["upgrades"].__delitem__(slice(8, None)) or d["weapons"][14].__setitem__("max_upgrades", 8), "salvo rocket needs upgrade 8"),
        ("boost too short", lambda d: d["weapons"][16].__setitem__("max_upgrades", 5), "at least 9 usable"),
        ("feeble boost", lambda d: [b.__setitem__("damage", 1) for b in d["weapons"][16]["upgrades"][8]["bullets"]], "boost at level 8"),
        ("brutal early weapon", lambda d: d["weapons"][3]["upgrades"][1]["bullets"][0].__setitem__("damage", 60), "early weapon"),
        ("long name", lambda d: d["weapons"][6].__setitem__("name", "Crescentmoon"), "longer than 10"),
        ("slot label too wide", lambda d: d["weapons"][14].__setitem__("name", "Hydra Pods"), "does not fit"),
        ("long description", lambda d: d["weapons"][6].__setitem__("description", "word " * 30), "at most 3 fit"),
        ("unprintable text", lambda d: d["weapons"][6].__setitem__("full_name", "Crescent \u2014 Arc"), "cannot draw"),
        ("upgrade price falling", lambda d: d["weapons"][6]["upgrades"][4].__setitem__("cost", 1), "does not rise"),
    ]
    for what, breaker, needle in weapon_cases:
        d = wcopy()
        breaker(d)
        expect(what, check_weapons(d, rects), needle)

    first0 = next(i for i, p in enumerate(paths) if p["type"] == 0 and p["power"] <= 1)
    loop_f, loop_g = next((i, j) for i, p in enumerate(paths) for j, g in enumerate(p["ships"]) if g.get("repeat"))
    path_cases = [
        ("no early ordinary formation", lambda d: [p.__setitem__("power", 2) for p in d if p["type"] == 0], "type 0"),
        ("no early finale", lambda d: [p.__setitem__("power", 5) for p in d if p["type"] == 1], "type 1"),
        ("group without points", lambda d: d[first0]["ships"][0].__setitem__("path", []), "has no points"),
        ("spawn inside the field", lambda d: d[first0]["ships"][0]["path"][0].__setitem__("point", [240, 700]), "inside or at the edge"),
        ("end inside the field", lambda d: d[first0]["ships"][0]["path"][-1].__setitem__("point", [240, 300]), "vanish in sight"),
        ("looping group with a count", lambda d: d[loop_f]["ships"][loop_g].__setitem__("qty", 3), "holds the wave open"),
        ("endless group with offsets", lambda d: d[loop_f]["ships"][loop_g]["path"][1].__setitem__("offset", [10, 0]), "cannot use offsets"),
        ("wrong author", lambda d: d[0].__setitem__("author", "Someone"), "author"),
    ]
    for what, breaker, needle in path_cases:
        d = pcopy()
        breaker(d)
        expect(what, check_paths(d), needle)

    # flight: a point far beyond reach in the time limit, and an endless stream that fills the field
    d = pcopy()
    f = d[first0]
    f["ships"][0]["path"].insert(1, {"point": [240, 400000], "offset": [0, 0], "delay": 0, "fire": 0})
    expect("unreachable point", fly(f, 15000, limit=60)[1], "is stuck")
    d = pcopy()
    f = d[first0]
    f["ships"].append({"tier": 1, "type": 3, "qty": -1, "creation_delay": 0, "separation_delay": 0.2, "repeat": 1,
                       "path": [{"point": [240, 900], "offset": [0, 0], "delay": 0, "fire": 0},
                                {"point": [100, 600], "offset": [0, 0], "delay": 0, "fire": 0},
                                {"point": [380, 600], "offset": [0, 0], "delay": 0, "fire": 0}]})
    f["ships"][0]["creation_delay"] = 12
    expect("endless escorts crowding out the wave", fly(f, 15000, limit=60)[1], "still running")

    expect("too few names", check_names(names[:50]), "at least 120")
    expect("duplicate name", check_names(names + [names[0].upper()]), "appears twice")

    for line in failures:
        print("SELF-TEST FAILED:", line)
    print(f"self-test: {len(weapon_cases) + len(path_cases) + 4} broken catalogues, "
          f"{len(failures)} not caught")
    return not failures


def main(argv):
    sprites = os.path.join(ROOT, "tools", "bullet_sprites.json")
    if "--sprites" in argv:
        sprites = argv[argv.index("--sprites") + 1]
    if "--self-test" in argv:
        return 0 if self_test(sprites) else 1
    errs = run(os.path.join(ROOT, "data"), sprites)
    for e in errs:
        print("FAULT:", e)
    if errs:
        print(f"{len(errs)} fault(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
