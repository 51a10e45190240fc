#!/usr/bin/python3
"""Renders the music (tools/songs.py) and the sound effects, then encodes them to MP3 with lame.

Levels: effects peak at -1 dBFS; music peaks at -7 dBFS and is much quieter on average, so it sits
under the effects when the game plays both at half volume. The interface's clicks and the player's
own shot, heard many times a minute, peak lower (QUIET_PEAK_DB) so they never tire the ear; so do
the hits on enemies, which land several times a second in a busy wave, and the refusal buzz, whose
held square tone is loud for its peak. Each of those sits near the music's average level or under it.
"""
import math
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import chipsynth as cs  # noqa: E402
from songs import FILL, HALF_FILL, KITS, SONGS  # noqa: E402

ASSETS = os.path.join(HERE, "..", "assets")
RATE = cs.RATE
MUSIC_PEAK_DB = -7.0
SFX_PEAK_DB = -1.0
QUIET_PEAK_DB = {"press": -12.0, "confirm": -10.0, "shot": -20.0, "deny": -16.0,
                 "hit": -7.0, "hit2": -7.0, "hit3": -7.0}
# fixed encoder settings; no ID3 tag is written, so the files carry no dates
LAME = ["lame", "--silent", "-m", "m", "--cbr", "-q", "2", "--noreplaygain"]

CHORD_SHAPES = {"": (0, 4, 7), "m": (0, 3, 7), "dim": (0, 3, 6), "7": (0, 4, 7, 10)}


def chord_notes(name):
    root = name[:2] if len(name) > 1 and name[1] in "#b" else name[:1]
    quality = name[len(root):]
    return cs.NOTE_INDEX[root], CHORD_SHAPES[quality]


def parse_line(line):
    """'A4 - - C5 .' -> [(step, length, midi)]"""
    tokens = line.split()
    assert len(tokens) == 16, "a bar needs 16 steps: %r" % line
    notes = []
    for i, tok in enumerate(tokens):
        if tok in ("-", "."):
            continue
        length = 1
        while i + length < 16 and tokens[i + length] == "-":
            length += 1
        notes.append((i, length, cs.midi(tok)))
    return notes


class Track:
    def __init__(self, seconds):
        self.buf = np.zeros(int(seconds * RATE) + RATE)

    def add(self, start, samples):
        s = int(start)
        end = min(s + len(samples), len(self.buf))
        self.buf[s:end] += samples[:end - s]


def lead_note(m, dur, duty):
    n = int(dur * RATE)
    f = cs.vibrato(n, np.full(n, cs.freq(m)), 0.25, 5.5, 0.18)
    rel = max(n - int(0.03 * RATE), 1)
    return cs.pulse(f, duty) * cs.envelope(n, 0.004, 0.12, 0.65, rel, 0.03)


def arp_note(m, dur, duty):
    n = int(dur * RATE)
    f = np.full(n, cs.freq(m))
    return cs.pulse(f, duty) * cs.envelope(n, 0.002, 0.05, 0.15, max(n - 200, 1), 0.004)


def bass_note(m, dur):
    n = int(dur * RATE)
    f = np.full(n, cs.freq(m))
    return cs.triangle(f) * cs.envelope(n, 0.002, 0.3, 0.8, max(n - int(0.015 * RATE), 1), 0.015)


def drum(kind):
    if kind == "kick":
        n = int(0.16 * RATE)
        f = cs.glide(n, 180.0, 40.0, 0.5)
        return cs.triangle(f, 32) * cs.envelope(n, 0.001, 0.07, 0.0) * 1.3
    if kind == "snare":
        n = int(0.14 * RATE)
        body = cs.triangle(cs.glide(n, 240.0, 160.0)) * cs.envelope(n, 0.001, 0.03, 0.0) * 0.5
        return body + cs.noise(n, 9000.0) * cs.envelope(n, 0.001, 0.05, 0.0) * 0.8
    if kind == "crash":
        n = int(0.9 * RATE)
        return cs.noise(n, 30000.0) * cs.envelope(n, 0.001, 0.25, 0.0) * 0.45
    n = int(0.04 * RATE)
    return cs.noise(n, 40000.0, short=True) * cs.envelope(n, 0.0005, 0.012, 0.0) * 0.35


def bass_line(style, root_pc, shape):
    """(step, length, midi) for one bar of bass."""
    r = 36 + root_pc if root_pc >= 4 else 48 + root_pc
    fifth = r + 7
    if style == "octaves":
        return [(s, 2, r + (12 if (s // 2) % 2 else 0)) for s in range(0, 16, 2)]
    if style == "drive":
        return [(s, 2, r) for s in range(0, 14, 2)] + [(14, 2, fifth)]
    if style == "walk":
        third = r + shape[1]
        return [(0, 4, r), (4, 4, third), (8, 4, fifth), (12, 4, r + 12)]
    return [(0, 8, r), (8, 6, fifth), (14, 2, r + 12)]  # long


def arp_line(style, root_pc, shape):
    tones = [60 + root_pc + i for i in shape] + [72 + root_pc]
    if style == "up":
        return [(s, 1, tones[s % len(tones)]) for s in range(16)]
    if style == "updown":
        cycle = tones + tones[-2:0:-1]
        return [(s, 1, cycle[s % len(cycle)]) for s in range(16)]
    # stab: chord hits on the off-beats
    return [(s, 1, t) for s in (2, 6, 10, 14) for t in tones[:3]]


def render_song(song):
    step = 60.0 / song["bpm"] / 4
    # "a*" in the order plays section "a" with the lead doubled an octave down, for a fuller repeat
    bars = [(name.rstrip("*"), i, name.endswith("*")) for name in song["order"]
            for i in range(len(song["sections"][name.rstrip("*")]["chords"]))]
    total = len(bars) * 16 * step
    lead, arp, bass, drums = Track(total), Track(total), Track(total), Track(total)
    kit_sounds = {k: drum(k) for k in ("kick", "snare", "hat", "crash")}
    for bar_no, (name, i, doubled) in enumerate(bars):
        sec = song["sections"][name]
        t0 = bar_no * 16 * step
        root_pc, shape = chord_notes(sec["chords"][i])
        for s, length, m in parse_line(sec["lead"][i]):
            lead.add((t0 + s * step) * RATE, lead_note(m, length * step, song["lead_duty"]))
            if doubled:
                lead.add((t0 + s * step) * RATE, 0.45 * lead_note(m - 12, length * step, 0.5))
        for s, length, m in bass_line(song["bass"], root_pc, shape):
            bass.add((t0 + s * step) * RATE, bass_note(m, length * step))
        for s, length, m in arp_line(song["arp"], root_pc, shape):
            arp.add((t0 + s * step) * RATE, arp_note(m, length * step, song["arp_duty"]))
        kit = dict(KITS[sec["kit"]])
        plays_drums = sec["kit"] not in ("none", "pulse")
        if plays_drums and i == len(sec["chords"]) - 1:
            kit.update(FILL)
        elif plays_drums and i == 3 and len(sec["chords"]) == 8:
            kit.update(HALF_FILL)
        if plays_drums and i == 0 and name != "intro":
            drums.add(t0 * RATE, kit_sounds["crash"])  # marks the start of each section
        for k, pattern in kit.items():
            for s, ch in enumerate(pattern):
                if ch == "x":
                    drums.add((t0 + s * step) * RATE, kit_sounds[k])
    n = int(total * RATE)
    # a quiet echo of the lead three steps later widens the single square voice
    echo = np.zeros_like(lead.buf)
    lag = int(3 * step * RATE)
    echo[lag:] = lead.buf[:-lag] * 0.3
    mix = 0.30 * (lead.buf + echo) + 0.10 * arp.buf + 0.42 * bass.buf + 0.30 * drums.buf
    # the tails of the last bar wrap to the start, so the loop point has no click or gap
    tail = mix[n:]
    mix = mix[:n].copy()
    mix[:len(tail)] += tail
    return cs.soften(mix)


# ---- sound effects -----------------------------------------------------------------------

def sfx_hit():
    n = int(0.09 * RATE)
    tone = cs.pulse(cs.glide(n, 1400.0, 300.0), 0.5) * cs.envelope(n, 0.001, 0.03, 0.0)
    return tone * 0.6 + cs.noise(n, 20000.0) * cs.envelope(n, 0.001, 0.02, 0.0) * 0.6


def sfx_hit2():
    n = int(0.12 * RATE)
    clank = cs.pulse(cs.glide(n, 900.0, 420.0), 0.25) * cs.envelope(n, 0.001, 0.04, 0.0)
    ring = cs.pulse(np.full(n, 1870.0), 0.5) * cs.envelope(n, 0.001, 0.03, 0.0) * 0.3
    return clank * 0.7 + ring + cs.noise(n, 14000.0, short=True) * cs.envelope(n, 0.001, 0.015, 0.0) * 0.4


def sfx_hit3():
    n = int(0.18 * RATE)
    thud = cs.triangle(cs.glide(n, 260.0, 55.0, 0.6), 32) * cs.envelope(n, 0.001, 0.08, 0.0)
    return thud + cs.noise(n, cs.glide(n, 12000.0, 2000.0)) * cs.envelope(n, 0.001, 0.04, 0.0) * 0.7


def sfx_explosion(seconds, clock_from, clock_to, rumble):
    n = int(seconds * RATE)
    body = cs.noise(n, cs.glide(n, clock_from, clock_to, 0.7)) * cs.envelope(n, 0.002, seconds * 0.35, 0.0)
    low = cs.triangle(cs.glide(n, rumble, rumble * 0.4), 32) * cs.envelope(n, 0.002, seconds * 0.25, 0.0)
    crack = cs.noise(n, 30000.0) * cs.envelope(n, 0.0005, 0.03, 0.0) * 0.6
    return body * 0.8 + low * 0.7 + crack


def sfx_explosion3():
    first = sfx_explosion(1.4, 9000.0, 400.0, 90.0)
    second = sfx_explosion(1.0, 6000.0, 300.0, 60.0) * 0.7
    out = first.copy()
    at = int(0.18 * RATE)
    out[at:at + len(second)] += second[:len(out) - at]
    return out


def sfx_teleport():
    n = int(0.45 * RATE)
    t = np.arange(n) / RATE
    f = 300.0 * 2 ** (t / 0.45 * 3) * (1 + 0.04 * np.sin(2 * math.pi * 30 * t))
    a = cs.pulse(f, 0.125) * cs.envelope(n, 0.01, 0.3, 0.3, n - int(0.1 * RATE), 0.1)
    b = cs.pulse(f * 1.5, 0.5) * cs.envelope(n, 0.05, 0.2, 0.2, n - int(0.1 * RATE), 0.1) * 0.4
    return a + b


def sfx_powerup():
    notes = [72, 76, 79, 84, 88]
    step = int(0.055 * RATE)
    n = step * len(notes) + int(0.2 * RATE)
    out = np.zeros(n)
    for i, m in enumerate(notes):
        k = n - i * step
        tone = cs.pulse(cs.vibrato(k, np.full(k, cs.freq(m)), 0.15, 12.0, 0.0), 0.25)
        out[i * step:] += tone * cs.envelope(k, 0.002, 0.08, 0.25 if i == len(notes) - 1 else 0.0,
                                             k - int(0.06 * RATE), 0.06)
    return out


def sfx_press():
    """A short tick: a widget taken under the finger or the cursor."""
    n = int(0.035 * RATE)
    return cs.pulse(np.full(n, 1760.0), 0.5) * cs.envelope(n, 0.001, 0.012, 0.0)


def sfx_confirm():
    """Two rising notes: the choice is taken."""
    step = int(0.06 * RATE)
    out = np.zeros(step * 2 + int(0.05 * RATE))
    for i, m in enumerate((76, 83)):
        k = len(out) - i * step
        out[i * step:] += cs.pulse(np.full(k, cs.freq(m)), 0.25) * cs.envelope(k, 0.002, 0.05, 0.0)
    return out


def sfx_deny():
    """Two short low buzzes, the second a fourth lower: a refusal, unlike any hit or pickup."""
    step = int(0.1 * RATE)
    k = int(0.08 * RATE)
    out = np.zeros(2 * step)
    for i, m in enumerate((50, 45)):
        tone = cs.pulse(np.full(k, cs.freq(m)), 0.5) * cs.envelope(k, 0.002, 0.04, 0.5, k - int(0.02 * RATE), 0.02)
        out[i * step:i * step + k] += tone
    return out


def sfx_shot():
    """The player's own gun: a soft, very short chirp that repeats without wearing the ear."""
    n = int(0.05 * RATE)
    return cs.triangle(cs.glide(n, 1200.0, 500.0), 16) * cs.envelope(n, 0.001, 0.025, 0.0)


SFX = {
    "hit": sfx_hit,
    "hit2": sfx_hit2,
    "hit3": sfx_hit3,
    "explosion2": lambda: sfx_explosion(0.8, 12000.0, 600.0, 120.0),
    "explosion3": sfx_explosion3,
    "teleport": sfx_teleport,
    "powerup": sfx_powerup,
    "deny": sfx_deny,
    "press": sfx_press,
    "confirm": sfx_confirm,
    "shot": sfx_shot,
}


# ---- output ------------------------------------------------------------------------------

def normalise(x, peak_db):
    peak = np.max(np.abs(x))
    return x * (10 ** (peak_db / 20.0) / peak) if peak > 0 else x


def fade_edges(x, ms=3):
    """A few milliseconds of fade so effects never start or stop with a click."""
    k = int(RATE * ms / 1000)
    x = x.copy()
    x[:k] *= np.linspace(0, 1, k)
    x[-k:] *= np.linspace(1, 0, k)
    return x


def write_mp3(x, path, kbps):
    pcm = np.clip(np.round(x * 32767), -32767, 32767).astype("<i2")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        subprocess.run(LAME + ["-b", str(kbps), wav, path], check=True)


def main(argv):
    only = set(argv[1:])
    for name, song in SONGS.items():
        if not only or name in only:
            write_mp3(normalise(render_song(song), MUSIC_PEAK_DB), os.path.join(ASSETS, "music", name + ".mp3"), 96)
    for name, make in SFX.items():
        if not only or name in only:
            peak = QUIET_PEAK_DB.get(name, SFX_PEAK_DB)
            write_mp3(normalise(fade_edges(make()), peak), os.path.join(ASSETS, "sfx", name + ".mp3"), 128)


if __name__ == "__main__":
    main(sys.argv)
