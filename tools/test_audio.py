#!/usr/bin/python3
"""The synthesiser plays the pitches the note lists name, and every song's data is well formed."""
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chipsynth as cs  # noqa: E402
import gen_audio  # noqa: E402
from songs import KITS, SONGS  # noqa: E402


def peak_hz(x):
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    return np.argmax(spectrum) * cs.RATE / len(x)


class PitchTest(unittest.TestCase):
    def test_voices_sound_at_the_named_note(self):
        n = cs.RATE  # one second: 1 Hz bins
        for note, hz in (("A4", 440.0), ("C5", 523.25), ("E2", 82.41), ("F#5", 739.99)):
            f = np.full(n, cs.freq(cs.midi(note)))
            for name, wave in (("pulse", cs.pulse(f, 0.5)), ("triangle", cs.triangle(f))):
                self.assertAlmostEqual(peak_hz(wave), hz, delta=1.5, msg="%s %s" % (name, note))

    def test_flats_and_sharps_name_the_same_key(self):
        self.assertEqual(cs.midi("Bb4"), cs.midi("A#4"))
        self.assertEqual(cs.midi("C4") + 12, cs.midi("C5"))

    def test_note_lines_hold_and_rest(self):
        self.assertEqual(gen_audio.parse_line("A4 - - . C5 - . . . . . . . . . E5"),
                         [(0, 3, 69), (4, 2, 72), (15, 1, 76)])
        with self.assertRaises(AssertionError):
            gen_audio.parse_line("A4 - -")


class SongDataTest(unittest.TestCase):
    def test_every_bar_parses_and_lengths_fit_the_game(self):
        for name, song in SONGS.items():
            bars = 0
            for sec_name in song["order"]:
                sec = song["sections"][sec_name.rstrip("*")]
                self.assertEqual(len(sec["chords"]), len(sec["lead"]), "%s/%s" % (name, sec_name))
                self.assertIn(sec["kit"], KITS)
                for chord, line in zip(sec["chords"], sec["lead"]):
                    gen_audio.chord_notes(chord)
                    gen_audio.parse_line(line)
                bars += len(sec["chords"])
            seconds = bars * 16 * 60.0 / song["bpm"] / 4
            self.assertTrue(60 <= seconds <= 120, "%s lasts %.1f s" % (name, seconds))


if __name__ == "__main__":
    unittest.main()
