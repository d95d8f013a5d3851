#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tunepitch-tune as a guitarist, a transposing player, an early-music
player and a microtonal composer meet it: instruments and strings, a
chosen target, temperaments, Scala files, transposition, the in-tune mark,
and every bad value of those options.  Synthetic tones only: needs nothing
beyond the tuner.

    tuning_test.py TUNER
"""
import json
import math
import os
import pty
import subprocess
import sys
import tempfile

import audio  # tests/support, on PYTHONPATH

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tuner_test import Checks  # noqa: E402

# Cents from equal temperament, as published (stated from C), of the
# pitch classes the rows use; the tuner keeps A on the reference.
WERCKMEISTER3_FROM_C = {"E": 390.225 - 400, "A": 888.270 - 900}
JUST_MAJOR_THIRD = 1200 * math.log2(5 / 4) - 400  # -13.686


def wav(directory, name, hz, seconds=1.5, harmonics=(1, 2, 3)):
    path = os.path.join(directory, name)
    audio.write_float_wav(path, audio.tone([hz], seconds, 44100, -6, harmonics=harmonics))
    return path


def json_rows(tuner, *args):
    result = subprocess.run([tuner, "--json", *args], capture_output=True, text=True)
    return result.returncode, [json.loads(line) for line in result.stdout.splitlines()], result.stderr


def bad_options(tuner, directory, check):
    """A bad value exits 2 with one message naming it and, for a name,
    the choices; a bad Scala file names its line and what is wrong."""
    path = wav(directory, "a4.wav", 440.0, 0.5)

    def scala(name, text):
        p = os.path.join(directory, name)
        with open(p, "w") as f:
            f.write(text)
        return p

    seven = scala("seven.scl", "! seven.scl\nJust major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n")
    rows = [
        # (what, arguments, what the message holds)
        ("an unknown instrument", ["--instrument", "lute"], "lute: no such instrument; choose from guitar, bass, "
         "ukulele, violin, viola, cello, double-bass, mandolin, banjo"),
        ("an unknown tuning", ["--instrument", "bass", "--tuning", "dadgad"],
         "dadgad: bass has no such tuning; choose from standard, five-string, drop-d"),
        ("a named tuning without its instrument", ["--tuning", "drop-d"], "name the instrument too"),
        ("a tuning with a bad note", ["--tuning", "E2 A2 H3"], 'not a note at "H3"'),
        ("a tuning of thirteen strings", ["--tuning", " ".join(["E2"] * 13)], "at most 12"),
        ("an instrument and written notes", ["--instrument", "guitar", "--tuning", "D2 A2"], "one or the other"),
        ("a capo without strings", ["--capo", "2"], "--capo is for --instrument or --tuning"),
        ("a capo beyond 12", ["--instrument", "guitar", "--capo", "13"], "0 to 12"),
        ("a capo above G9", ["--tuning", "G9", "--capo", "1"], "above G9"),
        ("an unknown temperament", ["--temperament", "wolf"], "wolf: no such temperament; choose from equal, just, "
         "pythagorean, meantone, werckmeister3, kirnberger3, vallotti, young"),
        ("a bad key", ["--temperament", "just", "--key", "H"], "--key H: not a key"),
        ("a key without a temperament", ["--key", "D"], "--key is for --temperament"),
        ("a target that is no note", ["--target", "H4"], "--target H4: give a note"),
        ("a target below 1 Hz", ["--target", "0.5"], "1 to 20000"),
        ("a target with strings", ["--target", "A4", "--instrument", "guitar"], "one or the other"),
        ("an in-tune range of 0", ["--in-tune", "0"], "above 0 to 10"),
        ("an unknown strum mode", ["--strum=both"], "--strum=both: choose --strum=auto (the default), --strum=all or "
         "--strum=one"),
        ("a strum string above E6", ["--strum", "--tuning", "E2 A2 F6"], "string 1 is MIDI note 89; strum mode reads "
         "strings from A0 to E6"),
        ("an in-tune range above the engine's", ["--in-tune", "10.5"], "above 0 to 10"),
        ("a transposition beyond two octaves", ["--transpose", "-25"], "-24 to 24"),
        ("a temperament and a scale", ["--temperament", "just", "--scala", seven], "one or the other"),
        ("a mapping without a scale", ["--kbm", seven], "--kbm is for --scala"),
        ("a missing Scala file", ["--scala", os.path.join(directory, "none.scl")], "none.scl: No such file"),
        ("a Scala file without its count", ["--scala", scala("nocount.scl", "! c\nNo count\n")],
         "nocount.scl:3: missing count of notes"),
        ("a Scala file with a bad ratio", ["--scala", scala("ratio.scl", "Bad\n2\n3/x\n2/1\n")],
         "ratio.scl:3: not a ratio or cents"),
        ("a mapping with a key out of range", ["--scala", seven, "--kbm",
                                               scala("range.kbm", "7\n0\n200\n60\n69\n440.0\n7\n0\n1\n2\n3\n4\n5\n6\n")],
         "range.kbm:3: out of range"),
    ]
    for what, args, says in rows:
        result = subprocess.run([tuner, "--list", *args, path], capture_output=True, text=True)
        check(f"{what} fails clearly", result.returncode == 2 and result.stderr.startswith("tunepitch-tune: ")
              and says in result.stderr and result.stdout == "", f"exit {result.returncode}, {result.stderr!r}")


def instruments(tuner, check):
    """--list-instruments: the table's rows, in players' spelling."""
    result = subprocess.run([tuner, "--list-instruments"], capture_output=True, text=True)
    rows = [line.split() for line in result.stdout.splitlines()]
    listed = {(r[0], r[1]): r[2:] for r in rows}
    want = {
        ("guitar", "standard"): "E2 A2 D3 G3 B3 E4",
        ("guitar", "seven-string"): "B1 E2 A2 D3 G3 B3 E4",
        ("bass", "five-string"): "B0 E1 A1 D2 G2",
        ("ukulele", "standard"): "G4 C4 E4 A4",  # re-entrant: the high G first
        ("double-bass", "solo"): "F#1 B1 E2 A2",
        ("banjo", "open-g"): "G4 D3 G3 B3 D4",
    }
    instrument_names = list(dict.fromkeys(r[0] for r in rows))
    check("--list-instruments lists every instrument with its tunings and strings",
          result.returncode == 0 and all(listed.get(k) == v.split() for k, v in want.items())
          and instrument_names == ["guitar", "bass", "ukulele", "violin", "viola", "cello", "double-bass", "mandolin",
                                   "banjo"], result.stdout + result.stderr)
    flats = subprocess.run([tuner, "--list-instruments", "--flats"], capture_output=True, text=True).stdout
    check("--list-instruments --flats spells half a step down with flats",
          "half-step-down   Eb2 Ab2 Db3 Gb3 Bb3 Eb4\n" in flats, flats)


def targets(tuner, directory, check):
    """What the cents are against: the named note, a string however far,
    a chosen target, a temperament's or a scale's note; --json's fields
    and the human row's."""
    keys = ["time", "name", "midi", "hz", "cents", "target", "target_hz", "string", "degree", "in_tune", "level"]
    et = audio.hz_of
    seven = os.path.join(directory, "seven.scl")  # written by bad_options
    rows = [
        # (what, options, sounding Hz, name, target, target Hz, string, degree, cents)
        ("an E4 10 c sharp, plain", [], et(64, 10), "E4", "E4", et(64), None, None, 10),
        ("a guitar's high E 80 c flat is string 1 at -80", ["--instrument", "guitar"], et(64, -80), "D#4", "E4",
         et(64), 1, None, -80),
        ("a guitar's low E 30 c sharp", ["--instrument", "guitar"], et(40, 30), "E2", "E2", et(40), 6, None, 30),
        ("a re-entrant ukulele's high G is string 4", ["--instrument", "ukulele"], et(67, -5), "G4", "G4", et(67), 4,
         None, -5),
        ("drop D written as notes, its low D", ["--tuning", "D2 A2 D3 G3 B3 E4"], et(38, 12), "D2", "D2", et(38), 6,
         None, 12),
        ("a capo at 2: string 1 is F#4", ["--instrument", "guitar", "--capo", "2"], et(66), "F#4", "F#4", et(66), 1,
         None, 0),
        ("--target A4: an E4 reads -500 c", ["--target", "A4"], et(64), "E4", "A4", 440.0, None, None, -500),
        ("--target 440 (Hz) the same", ["--target", "440"], et(64), "E4", "A4", 440.0, None, None, -500),
        ("--target Bb3 --transpose 2: written Bb3 sounds Ab3", ["--target", "Bb3", "--transpose", "2", "--flats"],
         et(56, 20), "Bb3", "Bb3", et(56), None, None, 20),
        ("Werckmeister III: an equal E4 against its E", ["--temperament", "werckmeister3"], et(64), "E4", "E4",
         et(64, WERCKMEISTER3_FROM_C["E"] - WERCKMEISTER3_FROM_C["A"]), None, None,
         WERCKMEISTER3_FROM_C["A"] - WERCKMEISTER3_FROM_C["E"]),
        ("just A major: an equal C#5 against its pure third", ["--temperament", "just", "--key", "A"], et(73), "C#5",
         "C#5", et(73, JUST_MAJOR_THIRD), None, None, -JUST_MAJOR_THIRD),
        # Scala's default mapping: key 69 (degree 9, so 2 of the second
        # period, 5/4) at the reference, degree 0 on key 60 at 440 / 2.5 Hz.
        ("a seven-note scale: 3/2 above its 1/1 is degree 4", ["--scala", seven], 440 / 2.5 * 3 / 2, "C4", None,
         440 / 2.5 * 3 / 2, None, 4, 0),
    ]
    for i, (what, options, hz, name, target, target_hz, string, degree, cents) in enumerate(rows):
        path = wav(directory, f"target{i}.wav", hz)
        code, got, err = json_rows(tuner, "--list", *options, path)
        r = got[0] if len(got) == 1 else {}
        ok = code == 0 and list(r) == keys and r["name"] == name and (target is None or r["target"] == target) \
            and abs(r["target_hz"] - target_hz) < 0.002 and r["string"] == string and r["degree"] == degree \
            and abs(r["cents"] - cents) < 0.2
        check(f"{what}: {name} against {target or 'its degree'} {cents:+.1f} c", ok, f"{got} {err}")
        if i == 1:
            code, lines, err = audio.tune(tuner, "--list", *options, path)
            check("the human row shows the target, its Hz and the string",
                  code == 0 and len(lines) == 1 and lines[0][1] == "D#4" and lines[0][5:] == ["E4", "329.63", "string",
                                                                                             "1"], f"{lines} {err}")


def transposition(tuner, directory, check):
    """The written note from the MIDI number, two octaves either way: no
    row has an empty name."""
    rows = [
        # (transposition, sounding MIDI note, written name, written MIDI note)
        (-24, 45, "A0", 21),
        (-24, 21, "A-2", -3),  # under MIDI, still named from its number
        (-12, 21, "A-1", 9),  # the A0 that once listed an empty name
        (14, 58, "C5", 72),  # a tenor saxophone's written C5 sounds Bb3
        (24, 108, "C10", 132),
    ]
    for semitones, sounding, name, midi in rows:
        path = wav(directory, "transposed.wav", audio.hz_of(sounding), harmonics=(1,))
        code, lines, err = audio.tune(tuner, "--list", "--transpose", str(semitones), path)
        _, got, _ = json_rows(tuner, "--list", "--transpose", str(semitones), path)
        check(f"--transpose {semitones:+d}: {audio.name_of(sounding)} sounding is written {name} {midi}",
              code == 0 and [l[1:3] for l in lines] == [[name, str(midi)]] and len(got) == 1
              and got[0]["name"] == got[0]["target"] == name, f"{lines} {got} {err}")


def in_tune(tuner, directory, check):
    """The mark: within the range for the hold time of a note, and not
    before; on the terminal's meter with the string."""
    rows = [
        # (cents off, options, marked)
        (0.5, [], True),
        (3.0, [], False),
        (3.0, ["--in-tune", "5"], True),
    ]
    for cents, options, marked in rows:
        path = wav(directory, "mark.wav", audio.hz_of(69, cents))
        code, got, err = json_rows(tuner, "--list", *options, path)
        check(f"A4 {cents:+.1f} c {' '.join(options)} is {'' if marked else 'not '}marked in tune",
              code == 0 and len(got) == 1 and got[0]["in_tune"] is marked, f"{got} {err}")
    path = wav(directory, "mark.wav", audio.hz_of(69, 0.5))
    code, trace, err = json_rows(tuner, "--trace", path)
    sounding = next((r["time"] for r in trace if r["name"]), math.inf)
    marked = next((r["time"] for r in trace if r["in_tune"]), math.inf)
    # The hold is counted in analyses (5.8 ms apart): one short at most.
    check("--trace marks a note in tune once it has held 0.3 s", code == 0 and 0.29 <= marked - sounding < 0.35,
          f"sounding at {sounding}, marked at {marked}: {err}")

    # The meter on a terminal (a pseudo-terminal): a guitar's high E in tune.
    path = wav(directory, "e4.wav", audio.hz_of(64, 0.3))
    parent, child = pty.openpty()
    process = subprocess.Popen([tuner, "--instrument", "guitar", path], stdout=child, stderr=subprocess.PIPE)
    os.close(child)
    drawn = b""
    while True:
        try:
            chunk = os.read(parent, 65536)
        except OSError:  # EIO once the program has closed its end
            break
        if not chunk:
            break
        drawn += chunk
    os.close(parent)
    process.wait()
    lines = [l.split(b"\x1b[K")[0].decode() for l in drawn.split(b"\r")]
    check("the meter shows the string, its target and the in-tune mark",
          process.returncode == 0 and any(l.startswith("E4 ") and l.endswith("]  string 1 E4  in tune") for l in lines)
          and any(l.startswith("E4 ") and l.endswith("]  string 1 E4") for l in lines), repr(lines[:8]))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tuner = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as directory:
        bad_options(tuner, directory, check)
        instruments(tuner, check)
        targets(tuner, directory, check)
        transposition(tuner, directory, check)
        in_tune(tuner, directory, check)
    sys.exit(1 if check.failures else 0)


if __name__ == "__main__":
    main()
