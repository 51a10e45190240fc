"""The game's music as note lists.

A bar has 16 steps (sixteenth notes). In a lead line each token is one step: a note name starts a
note, "-" holds it, "." is silence. Chords name one bar each; the bass and arpeggio voices play
them in the song's style, and the drum kit names a pattern of kick, snare and hat hits. A section
named with a trailing "*" in the order is played with its lead doubled an octave down.
"""

# drum kits: 16 steps per bar, "x" a hit
KITS = {
    "rock":  {"kick": "x.......x.x.....", "snare": "....x.......x...", "hat": "x.x.x.x.x.x.x.x."},
    "drive": {"kick": "x...x...x...x...", "snare": "....x.......x..x", "hat": "xxxxxxxxxxxxxxxx"},
    "march": {"kick": "x.....x.x.......", "snare": "....x..x....x.xx", "hat": "x.x.x.x.x.x.x.x."},
    "half":  {"kick": "x.........x.....", "snare": "........x.......", "hat": "x...x...x...x..."},
    "pulse": {"kick": "x...............", "snare": "................", "hat": "..x...x...x...x."},
    "none":  {"kick": "................", "snare": "................", "hat": "................"},
}
FILL = {"snare": "....x...x.x.xxxx"}       # the last bar of a section
HALF_FILL = {"snare": "....x.......x.xx"}  # the fourth bar of an eight-bar section


def rest_bars(n):
    return [". " * 15 + "."] * n


FIGHT = {
    "bpm": 150, "lead_duty": 0.25, "arp_duty": 0.125, "bass": "octaves", "arp": "up",
    "sections": {
        "intro": {"chords": ["Am", "Am", "F", "G"], "lead": rest_bars(4), "kit": "pulse"},
        "a": {"chords": ["Am", "F", "C", "G", "Am", "F", "G", "E"], "kit": "rock", "lead": [
            "A4 - - C5 - - E5 - D5 - C5 - B4 - A4 -",
            "C5 - - - A4 - F4 - A4 - C5 - F5 - E5 -",
            "E5 - - G5 - - E5 - C5 - - - D5 - E5 -",
            "D5 - - - B4 - - - G4 - A4 - B4 - D5 -",
            "E5 - - A5 - - G5 - E5 - - - C5 - D5 -",
            "F5 - - E5 - - C5 - A4 - - - C5 - F5 -",
            "E5 - D5 - - - B4 - G4 - B4 - D5 - G5 -",
            "G#5 - - - E5 - - - B4 - - - G#4 - - -"]},
        "b": {"chords": ["F", "G", "Em", "Am", "Dm", "Em", "F", "E"], "kit": "drive", "lead": [
            "A5 - - - - - G5 - F5 - - - E5 - C5 -",
            "D5 - - - - - E5 - F5 - - - G5 - - -",
            "E5 - - - B4 - - - G5 - - - B5 - - -",
            "A5 - - - - - - - . . E5 - A5 - C6 -",
            "D6 - - - C6 - A5 - - - F5 - A5 - D5 -",
            "B5 - - - G5 - E5 - - - G5 - B5 - E5 -",
            "C6 - - - A5 - F5 - - - A5 - C6 - B5 -",
            "B5 - - - G#5 - - - E5 - - - D5 - B4 -"]},
        "c": {"chords": ["Am", "Am", "F", "F", "C", "C", "G", "E"], "kit": "half", "lead": [
            "E5 - - - - - - - A5 - - - - - - -",
            "G5 - - - E5 - - - D5 - - - C5 - - -",
            "C5 - - - - - - - F5 - - - - - - -",
            "E5 - - - C5 - - - A4 - - - C5 - - -",
            "G5 - - - - - - - E5 - - - - - - -",
            "D5 - - - E5 - - - G5 - - - C6 - - -",
            "B5 - - - - - - - D6 - - - - - - -",
            "B5 - - - - - - - G#5 - - - - - - -"]},
    },
    "order": ["intro", "a", "b", "a", "c", "b", "a*"],
}

BOSS = {
    "bpm": 165, "lead_duty": 0.5, "arp_duty": 0.25, "bass": "drive", "arp": "stab",
    "sections": {
        "intro": {"chords": ["Dm", "Dm", "Dm", "A"], "lead": rest_bars(4), "kit": "march"},
        "a": {"chords": ["Dm", "Dm", "Bb", "C", "Dm", "Dm", "Gm", "A"], "kit": "drive", "lead": [
            "D5 - - D5 - - F5 - E5 - - D5 - - A4 -",
            "D5 - - D5 - - F5 - A5 - - G5 - F5 E5 -",
            "F5 - - - D5 - - - Bb4 - - - D5 - F5 -",
            "E5 - - - C5 - - - G5 - - - E5 - C5 -",
            "A5 - - A5 - - G5 - F5 - - E5 - - D5 -",
            "F5 - - E5 - - D5 - C#5 - - D5 - - E5 -",
            "G5 - - - Bb5 - - - A5 - G5 - F5 - E5 -",
            "A5 - - - - - - - C#5 - - - E5 - G5 -"]},
        "b": {"chords": ["Gm", "Gm", "Dm", "Dm", "Bb", "C", "A", "A"], "kit": "march", "lead": [
            "G5 - - - - - A5 - Bb5 - - - A5 - G5 -",
            "D5 - - - G5 - - - Bb5 - - - D6 - - -",
            "A5 - - - - - F5 - D5 - - - F5 - A5 -",
            "D6 - - - C6 - A5 - F5 - - - E5 - D5 -",
            "D5 - - - F5 - - - Bb5 - - - A5 - G5 -",
            "G5 - - - E5 - - - C5 - - - E5 - G5 -",
            "A5 - - - - - - - G5 - F5 - E5 - C#5 -",
            "E5 - - - - - - - A4 - - - - - - -"]},
        "c": {"chords": ["Dm", "Eb", "Dm", "Eb", "Bb", "C", "A", "A"], "kit": "half", "lead": [
            "D5 - - - - - - - - - - - - - - -",
            "Eb5 - - - - - - - D5 - - - - - - -",
            "F5 - - - - - - - - - - - - - - -",
            "G5 - - - - - - - F5 - - - Eb5 - - -",
            "D5 - - - F5 - - - Bb5 - - - - - - -",
            "C6 - - - - - - - G5 - - - - - - -",
            "A5 - - - - - - - - - - - - - - -",
            "C#6 - - - - - - - E5 - - - - - - -"]},
    },
    "order": ["intro", "a", "b", "a", "c", "b", "a*"],
}

VICTORY = {
    "bpm": 126, "lead_duty": 0.5, "arp_duty": 0.125, "bass": "walk", "arp": "updown",
    "sections": {
        "intro": {"chords": ["C", "C", "F", "G"], "lead": rest_bars(4), "kit": "half"},
        "a": {"chords": ["C", "G", "Am", "F", "C", "G", "F", "G"], "kit": "rock", "lead": [
            "C5 - - G4 - - C5 - E5 - - - G5 - - -",
            "D5 - - B4 - - D5 - G5 - - - - - - -",
            "C5 - - A4 - - C5 - E5 - - - A5 - - -",
            "A5 - - - G5 - - - F5 - - - C5 - - -",
            "E5 - - - G5 - - - C6 - - - G5 - - -",
            "B5 - - - D6 - - - B5 - - - G5 - - -",
            "A5 - - - C6 - - - A5 - - - F5 - - -",
            "G5 - - - - - - - D5 - - - B4 - - -"]},
        "b": {"chords": ["F", "G", "Em", "Am", "Dm", "G", "C", "C"], "kit": "march", "lead": [
            "F5 - - - A5 - - - C6 - - - A5 - - -",
            "G5 - - - B5 - - - D6 - - - B5 - - -",
            "E5 - - - G5 - - - B5 - - - G5 - - -",
            "A5 - - - - - - - E5 - - - C5 - - -",
            "D5 - - - F5 - - - A5 - - - D6 - - -",
            "B5 - - - A5 - - - G5 - - - F5 - - -",
            "E5 - - - - - - - G5 - - - E5 - D5 -",
            "C5 - - - - - - - - - - - . . . ."]},
    },
    "order": ["intro", "a", "b", "a*", "b"],
}

CAST_ME_KING = {
    "bpm": 112, "lead_duty": 0.25, "arp_duty": 0.125, "bass": "long", "arp": "up",
    "sections": {
        "intro": {"chords": ["Gm", "Gm", "Eb", "F"], "lead": rest_bars(4), "kit": "none"},
        "a": {"chords": ["Gm", "Eb", "Bb", "F", "Gm", "Eb", "F", "D"], "kit": "half", "lead": [
            "G4 - - - Bb4 - - - D5 - - - - - C5 -",
            "Bb4 - - - G4 - - - Eb5 - - - - - D5 -",
            "D5 - - - F5 - - - Bb5 - - - A5 - F5 -",
            "A5 - - - - - - - F5 - - - C5 - - -",
            "D5 - - - G5 - - - Bb5 - - - A5 - G5 -",
            "G5 - - - Eb5 - - - Bb4 - - - Eb5 - G5 -",
            "F5 - - - A5 - - - C6 - - - A5 - F5 -",
            "F#5 - - - - - - - D5 - - - A4 - - -"]},
        "b": {"chords": ["Cm", "Gm", "Eb", "F", "Cm", "Gm", "D", "D"], "kit": "march", "lead": [
            "Eb5 - - - - - G5 - C6 - - - - - Bb5 -",
            "Bb5 - - - A5 - G5 - D5 - - - - - - -",
            "G5 - - - - - Bb5 - Eb6 - - - D6 - C6 -",
            "C6 - - - - - - - A5 - - - F5 - - -",
            "G5 - - - Eb5 - - - C5 - - - Eb5 - G5 -",
            "D5 - - - G5 - - - Bb5 - - - D6 - - -",
            "F#5 - - - A5 - - - D6 - - - C6 - A5 -",
            "F#5 - - - - - - - - - - - D5 - - -"]},
        "bridge": {"chords": ["Gm", "Eb", "Bb", "D"], "lead": rest_bars(4), "kit": "pulse"},
    },
    "order": ["intro", "a", "b", "a*", "bridge", "b"],
}

HASTEN = {
    "bpm": 180, "lead_duty": 0.125, "arp_duty": 0.25, "bass": "octaves", "arp": "stab",
    "sections": {
        "intro": {"chords": ["Em", "Em", "C", "D"], "lead": rest_bars(4), "kit": "drive"},
        "a": {"chords": ["Em", "C", "D", "B", "Em", "C", "D", "Em"], "kit": "drive", "lead": [
            "E5 - B4 - E5 - G5 - F#5 - E5 - B4 - G4 -",
            "C5 - E5 - G5 - E5 - C6 - G5 - E5 - C5 -",
            "D5 - F#5 - A5 - F#5 - D6 - A5 - F#5 - D5 -",
            "B4 - D#5 - F#5 - B5 - A5 - F#5 - D#5 - B4 -",
            "G5 - - - F#5 - E5 - - - B4 - E5 - G5 -",
            "A5 - - - G5 - E5 - - - C5 - E5 - G5 -",
            "F#5 - - - E5 - D5 - - - A4 - D5 - F#5 -",
            "E5 - - - - - - - B4 - - - E5 - - -"]},
        "b": {"chords": ["Am", "D", "G", "C", "Am", "B", "Em", "Em"], "kit": "rock", "lead": [
            "A5 - - - E5 - - - C6 - - - A5 - - -",
            "F#5 - - - A5 - - - D6 - - - A5 - - -",
            "G5 - - - B5 - - - D6 - - - B5 - - -",
            "C6 - - - B5 - A5 - G5 - - - E5 - - -",
            "A5 - C6 - A5 - E5 - A5 - C6 - E6 - C6 -",
            "B5 - D#6 - B5 - F#5 - B5 - D#6 - F#6 - D#6 -",
            "E6 - - - B5 - - - G5 - - - E5 - - -",
            "E5 - - - - - - - - - - - . . . ."]},
        "break": {"chords": ["Em", "C", "D", "B", "Em", "C", "D", "B"], "lead": rest_bars(8), "kit": "half"},
    },
    "order": ["intro", "a", "a*", "b", "a", "break", "b", "a*"],
}

SONGS = {
    "fight_1": FIGHT,
    "boss_1": BOSS,
    "victory_1": VICTORY,
    "cast_me_king": CAST_ME_KING,
    "hasten": HASTEN,
}
