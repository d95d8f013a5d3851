#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Strum mode on rendered guitars: each open string of a strum as
tunepitch-tune --strum lists it, against its fundamental in the same
string rendered alone.

    engine/bench/strum_bench.py TUNEPITCH-TUNE

Renders, with fluidsynth (dry), six open strings of a guitar in standard
tuning, 12 ms apart, from each Debian General MIDI sound font present
(nylon and steel guitar), and each string alone; reads the strum with
--strum --json, and each string alone by the peak of a Hann-windowed DFT
over the same first half second after its onset that the strum's row
reads (the sound taken to 11025 Hz by sox).  Prints a table of the cents
between the two, and how many strings lie within 1 cent.  Exits 77
without fluidsynth, sox or a sound font."""
import array
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

FONTS = [("TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"), ("FluidR3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"),
         ("MuseScore", "/usr/share/sounds/sf3/MuseScore_General.sf3")]
PROGRAMS = [(24, "nylon guitar"), (25, "steel guitar")]
STRINGS = [40, 45, 50, 55, 59, 64]  # E2 A2 D3 G3 B3 E4
ONSET = 0.1  # seconds: where the first string is plucked
GAP = 0.012  # seconds between the strings
READ = 0.5  # seconds after the onset that the strum's row reads
RATE = 11025  # the DFT's rate


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def midi(path, program, notes):
    """A MIDI file: each note on a channel of its own, 12 ms after the
    last, held 3 s (480 ticks a beat at 120 bpm: 1.0417 ms a tick)."""
    events = [(0, bytes([0xC0 | c, program])) for c in range(len(notes))]
    for c, note in enumerate(notes):
        events.append((ONSET + GAP * c, bytes([0x90 | c, note, 100])))
        events.append((3.0, bytes([0x80 | c, note, 0])))
    events.sort(key=lambda e: e[0])
    data, last = b"", 0
    for seconds, event in events:
        tick = round(seconds * 960)
        data += vlq(tick - last) + event
        last = tick
    data += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(data)) + data)


def render(font, mid, wav):
    subprocess.run(["fluidsynth", "-ni", "-g", "0.8", "-R", "0", "-C", "0", "-F", wav, "-r", "44100", font, mid],
                   check=True, capture_output=True)


def samples(path):
    raw = subprocess.run(["sox", path, "-t", "raw", "-r", str(RATE), "-e", "floating-point", "-b", "32", "-c", "1",
                          "-"], check=True, capture_output=True).stdout
    return array.array("f", raw)


def power(x, hz):
    w, re, im, n = 2 * math.pi * hz / RATE, 0.0, 0.0, len(x)
    for i, v in enumerate(x):
        h = (0.5 - 0.5 * math.cos(2 * math.pi * i / n)) * v
        re += h * math.cos(w * i)
        im -= h * math.sin(w * i)
    return re * re + im * im


def fundamental(x, note):
    """The DFT's peak within 60 cents of the note: a grid, then a golden
    section search to a hundredth of a cent."""
    target = 440.0 * 2 ** ((note - 69) / 12)
    at = lambda cents: power(x, target * 2 ** (cents / 1200))
    best = max(range(-60, 61, 4), key=at)
    lo, hi = best - 4.0, best + 4.0
    while hi - lo > 0.01:
        a, b = lo + 0.382 * (hi - lo), lo + 0.618 * (hi - lo)
        if at(a) > at(b):
            hi = b
        else:
            lo = a
    return target * 2 ** ((lo + hi) / 2 / 1200)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tuner = os.path.abspath(sys.argv[1])
    fonts = [(name, path) for name, path in FONTS if os.path.exists(path)]
    if shutil.which("fluidsynth") is None or shutil.which("sox") is None or not fonts:
        print("skipped: needs fluidsynth, sox and a sound font (Debian: fluidsynth sox timgm6mb-soundfont)")
        sys.exit(77)
    print("| Sound font | Instrument (GM program) | " + " | ".join(f"string {6 - k}" for k in range(6)) +
          " | Within 1 c |")
    print("|---|---|" + "---|" * 7)
    within = total = 0
    with tempfile.TemporaryDirectory() as directory:
        for name, font in fonts:
            for program, instrument in PROGRAMS:
                mid, wav = os.path.join(directory, "strum.mid"), os.path.join(directory, "strum.wav")
                midi(mid, program, STRINGS)
                render(font, mid, wav)
                out = subprocess.run([tuner, "--strum", "--json", wav], check=True, capture_output=True, text=True)
                row = json.loads(out.stdout.splitlines()[0])
                cells, near = [], 0
                for k, note in enumerate(STRINGS):
                    midi(mid, program, [note])
                    render(font, mid, wav)
                    x = samples(wav)[int(ONSET * RATE):int((ONSET + READ) * RATE)]
                    string = row["strings"][k]
                    total += 1
                    if string["hz"] is None:
                        cells.append(f"{string['target']} not heard")
                        continue
                    cents = 1200 * math.log2(string["hz"] / fundamental(x, note))
                    near += abs(cents) <= 1.0
                    cells.append(f"{string['target']} {cents:+.2f} c")
                within += near
                print(f"| {name} | {instrument} ({program}) | " + " | ".join(cells) + f" | {near} of 6 |", flush=True)
    print(f"\n{within} of {total} strings within 1 cent of the string rendered alone.")


if __name__ == "__main__":
    main()
