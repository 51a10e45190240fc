"""A small chiptune synthesiser: band-limited pulse, triangle and LFSR noise voices with envelopes.

Everything is computed with numpy from fixed inputs, so a render is the same on every run.
"""
import math

import numpy as np

RATE = 44100
NOTE_INDEX = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6,
              "Gb": 6, "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}


def midi(name):
    """'A4' -> 69, 'C#5' -> 73."""
    pitch, octave = name[:-1], int(name[-1])
    return 12 * (octave + 1) + NOTE_INDEX[pitch]


def freq(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def _polyblep(t, dt):
    """Correction that removes the step's aliasing around a discontinuity at t = 0."""
    out = np.zeros_like(t)
    a = t < dt
    x = t[a] / dt[a]
    out[a] = x + x - x * x - 1.0
    b = t > 1.0 - dt
    x = (t[b] - 1.0) / dt[b]
    out[b] = x * x + x + x + 1.0
    return out


def phase_of(f):
    """Running phase (cycles) for a per-sample frequency array."""
    return np.cumsum(f / RATE)


def pulse(f, duty):
    ph = phase_of(f)
    t = ph % 1.0
    dt = np.minimum(f / RATE, 0.5)
    y = np.where(t < duty, 1.0, -1.0)
    y += _polyblep(t, dt)
    y -= _polyblep((t - duty) % 1.0, dt)
    return y - (2 * duty - 1)  # remove the DC offset of narrow pulses


def triangle(f, steps=16):
    """Stepped triangle like the old sound chips, 16 levels."""
    t = phase_of(f) % 1.0
    tri = 1.0 - 4.0 * np.abs(t - 0.5)
    return np.round(tri * (steps / 2)) / (steps / 2)


def _lfsr_table(short=False, length=32767):
    bits = np.zeros(length, np.float64)
    reg = 1
    tap = 6 if short else 1
    for i in range(length):
        fb = (reg ^ (reg >> tap)) & 1
        reg = (reg >> 1) | (fb << 14)
        bits[i] = 1.0 if reg & 1 else -1.0
    return bits


_NOISE = {}


def noise(n, clock_hz, short=False):
    """n samples of LFSR noise clocked at clock_hz (a float or per-sample array)."""
    if short not in _NOISE:
        _NOISE[short] = _lfsr_table(short, 93 if short else 32767)
    table = _NOISE[short]
    clock = np.broadcast_to(np.asarray(clock_hz, float), (n,))
    idx = np.floor(np.cumsum(clock / RATE)).astype(np.int64) % len(table)
    return table[idx]


def envelope(n, attack, decay, sustain, release_at=None, release=0.02):
    """Attack-decay-sustain with a linear release starting at sample release_at."""
    t = np.arange(n) / RATE
    env = np.where(t < attack, t / max(attack, 1e-6), 1.0)
    after = t >= attack
    env[after] = sustain + (1.0 - sustain) * np.exp(-(t[after] - attack) / max(decay, 1e-6))
    if release_at is not None and release_at < n:
        r = np.arange(n - release_at) / RATE
        env[release_at:] *= np.clip(1.0 - r / max(release, 1e-6), 0.0, 1.0)
    return env


def glide(n, f0, f1, curve=1.0):
    """Frequency sweep from f0 to f1 over n samples (exponential in pitch)."""
    x = (np.arange(n) / max(n - 1, 1)) ** curve
    return f0 * (f1 / f0) ** x


def vibrato(n, f, depth_semitones, rate_hz, delay):
    t = np.arange(n) / RATE
    amount = np.clip((t - delay) / 0.15, 0.0, 1.0) * depth_semitones
    return f * 2 ** (amount * np.sin(2 * math.pi * rate_hz * t) / 12.0)


def soften(x):
    """Takes the harshest edge off square waves: a three-tap binomial low-pass."""
    return np.convolve(x, [0.25, 0.5, 0.25], mode="same")
