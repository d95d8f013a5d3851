#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tuning by string and temperament, as the tables of docs/tuner.md.

    engine/bench/instrument_bench.py TUNEPITCH-TUNE [--quick] [--check DOC] [--write DOC]

Strings: each instrument's usual tuning, as tunepitch-tune --list-instruments
gives it, its open strings played one at a time by fluidsynth from the
Debian sound fonts (TimGM6mb and FluidR3; --quick the first only), each
bent a known amount with the pitch wheel (its range 2 semitones), the
guitar's string 1 by -80 cents; tunepitch-tune --instrument must read each
on its own string and target, its cents within 1 c of a long DFT of the
same render.  Temperaments: sines at each temperament's published cents
(in C, written out here from the tables that publish them) and at each
degree of two Scala scales must read within 0.1 c of their targets.
--check fails when a goal that DOC shows as met is missed (exit 77
without fluidsynth, the sound fonts or numpy); --write rewrites DOC's
tables between its markers."""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

import audio  # tests/support, on PYTHONPATH
import figures

try:
    import numpy
except ImportError:
    numpy = None

RATE = 44100
# General MIDI programs standing for each instrument: GM has no ukulele
# or mandolin, so nylon and steel strings stand in.
PROGRAMS = {"guitar": 24, "bass": 33, "ukulele": 24, "violin": 40, "viola": 41, "cello": 42, "double-bass": 43,
            "mandolin": 25, "banjo": 105}
# Pitch-wheel bends of the strings in turn, in cents; the guitar's string 1
# (its last) goes -80, a string flat enough to read as the note below.
BENDS = [30, -20, 10, -30, 20, -10, 25]
FAR = -80
FONTS = ["TimGM6mb", "FluidR3"]
NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}

# Published cents above C of C, C#, D, ... B of each temperament in C.
PUBLISHED = {
    "equal": [100.0 * i for i in range(12)],
    "just": [1200 * math.log2(a / b) for a, b in ((1, 1), (16, 15), (9, 8), (6, 5), (5, 4), (4, 3), (45, 32), (3, 2),
                                                  (8, 5), (5, 3), (9, 5), (15, 8))],
    "pythagorean": [0, 113.685, 203.910, 294.135, 407.820, 498.045, 611.730, 701.955, 815.640, 905.865, 996.090,
                    1109.775],
    "meantone": [0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471, 696.578, 772.627, 889.735, 1006.843,
                 1082.892],
    "werckmeister3": [0, 90.225, 192.180, 294.135, 390.225, 498.045, 588.270, 696.090, 792.180, 888.270, 996.090,
                      1092.180],
    "kirnberger3": [0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.180, 889.735, 996.090,
                    1088.269],
    "vallotti": [0, 94.135, 196.090, 298.045, 392.180, 501.955, 592.180, 698.045, 796.090, 894.135, 1000.000,
                 1090.225],
    "young": [0, 90.225, 196.090, 294.135, 392.180, 498.045, 588.270, 698.045, 792.180, 894.135, 996.090, 1090.225],
}
# Two Scala scales: name, file text, cents of each degree above 1/1.
SCALES = [
    ("19 equal (cents)", "19 equal divisions of the octave\n19\n" +
     "".join(f"{1200 * i / 19:.5f}\n" for i in range(1, 20)), [1200 * i / 19 for i in range(19)]),
    ("just major (ratios)", "Just major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n",
     [1200 * math.log2(r) for r in (1, 9 / 8, 5 / 4, 4 / 3, 3 / 2, 5 / 3, 15 / 8)]),
]


def progress(what):
    print(what, file=sys.stderr, flush=True)


def midi_of(name):
    pc = NAMES[name[0]] + (name[1:2] == "#") - (name[1:2] == "b")
    return (int(name[1 + (name[1:2] in ("#", "b")):]) + 1) * 12 + pc


def usual_tunings(tuner):
    """Each instrument's first tuning as the program lists it: (instrument,
    tuning, MIDI notes thickest first)."""
    listed = subprocess.run([tuner, "--list-instruments"], capture_output=True, text=True, check=True).stdout
    seen = {}
    for line in listed.splitlines():
        instrument, tuning, *notes = line.split()
        seen.setdefault(instrument, (instrument, tuning, [midi_of(n) for n in notes]))
    return list(seen.values())


def render(directory, stem, program, notes, bends, font):
    """Dry, as audio.render plays the sound fonts."""
    mid, wav = os.path.join(directory, stem + ".mid"), os.path.join(directory, stem + ".wav")
    audio.write_midi(mid, program, notes, list(bends))
    subprocess.run(["fluidsynth", "-ni", "-q", "-C", "0", "-R", "0", "-F", wav, "-r", str(RATE), "-g", "0.8",
                    audio.FONTS[font], mid], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wav


def samples_of(path):
    with wave.open(path) as w:
        channels, frames = w.getnchannels(), w.readframes(w.getnframes())
    pcm = numpy.frombuffer(frames, dtype="<i2").astype(numpy.float64)
    return pcm.reshape(-1, channels).mean(axis=1)


def dft_hz(segment, near, partials=6):
    """The fundamental whose harmonic series a long DFT of the whole
    segment holds most strongly within 60 c of `near`: the sum of the
    Hann-windowed DFT's magnitudes at its first partials (below Nyquist),
    maximised over frequency (a 2 c grid, then golden sections to
    5 thousandths of a cent).  A sound font may layer samples tuned a few
    cents apart, and a partial of one may outweigh the other's; the comb
    follows the stronger series, as the ear does."""
    x = segment * numpy.hanning(len(segment))
    n = numpy.arange(len(x)) / RATE

    def power(f):
        return sum(abs(numpy.dot(x, numpy.exp(-2j * math.pi * h * f * n)))
                   for h in range(1, partials + 1) if h * f < RATE / 2)

    grid = [near * 2 ** (c / 1200) for c in range(-60, 61, 2)]
    best = max(range(len(grid)), key=lambda i: power(grid[i]))
    lo, hi = grid[max(0, best - 1)], grid[min(len(grid) - 1, best + 1)]
    golden = (math.sqrt(5) - 1) / 2
    while 1200 * math.log2(hi / lo) > 0.005:
        a, b = hi - golden * (hi - lo), lo + golden * (hi - lo)
        if power(a) > power(b):
            hi = b
        else:
            lo = a
    return (lo + hi) / 2


def listed(tuner, path, *options):
    """--list's rows as JSON objects (or --trace's, given first)."""
    mode = [] if options[:1] == ("--trace",) else ["--list"]
    result = subprocess.run([tuner, *mode, "--json", *options, path], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"tunepitch-tune {' '.join(options)} {path}: {result.stderr}")
    return [json.loads(line) for line in result.stdout.splitlines()]


def rows_of(rows, i):
    """The rows listed from note i's onset until the next note's."""
    start = audio.onset(i)
    return [r for r in rows if start - 0.1 <= r["time"] < start + audio.NOTE_SECONDS + audio.GAP_SECONDS - 0.1]


def reading(tuner, path, instrument):
    """The listed note that lasts longest (an attack may be listed apart,
    as the note below on the same string) and the audio of its span: from
    its onset until the next listed note or the display's "no note"."""
    rows = listed(tuner, path, "--instrument", instrument)
    trace = listed(tuner, path, "--trace", "--instrument", instrument)
    spans = []
    for k, row in enumerate(rows):
        end = next((r["time"] for r in trace if r["time"] > row["time"] and r["name"] is None), math.inf)
        if k + 1 < len(rows):
            end = min(end, rows[k + 1]["time"])
        spans.append((end - row["time"], row, end))
    return rows, max(spans, key=lambda s: s[0]) if spans else None


def strings(tuner, directory, fonts):
    """Per instrument and font: strings on their own string and target, and
    the worst difference from the DFT.  Each string is rendered alone."""
    table = []
    for font in fonts:
        for instrument, tuning, notes in usual_tunings(tuner):
            progress(f"strings: {instrument} ({font})")
            bends = [BENDS[i % len(BENDS)] for i in range(len(notes))]
            if instrument == "guitar":
                bends[-1] = FAR
            own, worst, detail = 0, 0.0, []
            for i, note in enumerate(notes):
                number = len(notes) - i
                path = render(directory, f"{instrument}-{font}-{number}", PROGRAMS[instrument], [note], [bends[i]],
                              font)
                rows, longest = reading(tuner, path, instrument)
                target_hz = audio.hz_of(note)
                ok = bool(rows) and all(r["string"] == number and r["target"] == audio.name_of(note) for r in rows)
                own += ok
                error, reference = math.inf, math.nan
                if ok:
                    _, row, end = longest
                    segment = samples_of(path)[int(row["time"] * RATE):int(min(end, row["time"] + 10) * RATE)]
                    reference = 1200 * math.log2(dft_hz(segment, target_hz * 2 ** (bends[i] / 1200)) / target_hz)
                    error = abs(row["cents"] - reference)
                if ok:
                    worst = max(worst, error)
                detail.append(f"{audio.name_of(note)} {bends[i]:+d}")
                if not ok or error > 1:
                    progress(f"  string {number} ({audio.name_of(note)}, bent {bends[i]:+d}): read {rows}, "
                             f"DFT {reference:+.2f} c")
            table.append((instrument, tuning, font, " ".join(detail), own, len(notes), worst))
    return table


def tempered(tuner, directory):
    """Per temperament in C and per scale: the worst |cents| of its tones."""
    def sines(path, frequencies):
        out = []
        for hz in frequencies:
            out += [0.0] * int(audio.GAP_SECONDS * RATE)
            t = numpy.arange(int(audio.NOTE_SECONDS * RATE)) / RATE
            ramp = numpy.minimum(1.0, numpy.minimum(t, t[::-1]) / 0.005)
            out += list(0.5 * ramp * numpy.sin(2 * math.pi * hz * t))
        audio.write_float_wav(path, out + [0.0] * int(audio.GAP_SECONDS * RATE), RATE)

    def worst(rows, count, names=None):
        errors = []
        for i in range(count):
            mine = rows_of(rows, i)
            right = len(mine) == 1 and (names is None or mine[0]["target"] == names[i]) and \
                (names is not None or mine[0]["degree"] == i)
            errors.append(abs(mine[0]["cents"]) if right else math.inf)
        return max(errors)

    table = []
    for name, above_c in PUBLISHED.items():
        progress(f"temperament: {name}")
        # C4 to B4, A kept at 440 Hz.
        notes = list(range(60, 72))
        hz = [440.0 * 2 ** ((n - 69) / 12 + (above_c[n % 12] - 100 * (n % 12) - (above_c[9] - 900)) / 1200)
              for n in notes]
        path = os.path.join(directory, f"{name}.wav")
        sines(path, hz)
        table.append((name, 12, worst(listed(tuner, path, "--temperament", name), 12,
                                      [audio.name_of(n) for n in notes])))
    for name, text, cents in SCALES:
        progress(f"scale: {name}")
        scl = os.path.join(directory, "scale.scl")
        with open(scl, "w") as f:
            f.write(text)
        # Scala's default mapping: degree 0 on key 60, key 69 at 440 Hz.
        count = len(cents)
        ref_degree, ref_period = 9 % count, 9 // count
        period = 1200.0  # both scales repeat at the octave
        one = 440.0 / 2 ** ((cents[ref_degree] + ref_period * period) / 1200)
        path = os.path.join(directory, "scale.wav")
        sines(path, [one * 2 ** (c / 1200) for c in cents])
        table.append((f"Scala: {name}", count, worst(listed(tuner, path, "--scala", scl), count)))
    return table


def report(string_table, tempered_table):
    out = ["| Instrument | Tuning | Sound font | Strings, bent (c) | On their own string | Worst of those from the DFT (c) |",
           "|---|---|---|---|---|---|"]
    for instrument, tuning, font, detail, own, count, worst in string_table:
        out.append(f"| {instrument} | {tuning} | {font} | {detail} | {own}/{count} | {worst:.2f} |")
    out += ["", "| Tones | Count | Worst from the target (c) |", "|---|---|---|"]
    for name, count, worst in tempered_table:
        out.append(f"| {name} | {count} | {worst:.2f} |")
    own = sum(r[4] for r in string_table)
    count = sum(r[5] for r in string_table)
    dft = max(r[6] for r in string_table)  # of the strings read on their own
    temperaments = max(r[2] for r in tempered_table if not r[0].startswith("Scala"))
    scales = max(r[2] for r in tempered_table if r[0].startswith("Scala"))
    out += ["", "| Goal | Measured | Met |", "|---|---|---|",
            f"| Every open string on its own string and target | {own}/{count} | {'met' if own == count else 'missed'} |",
            f"| Every string within 1 c of a long DFT of its render | worst {dft:.2f} c of the {own} on their own "
            f"string | {'met' if dft <= 1 and own == count else 'missed'} |",
            f"| Tempered tones at the published cents within 0.1 c | worst {temperaments:.2f} c | "
            f"{'met' if temperaments <= 0.1 else 'missed'} |",
            f"| A Scala scale's degrees within 0.1 c | worst {scales:.2f} c | {'met' if scales <= 0.1 else 'missed'} |"]
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    goals_doc = figures.take_option(args, "--check", __doc__)
    written = figures.take_option(args, "--write", __doc__)
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    if len(args) != 1:
        sys.exit(__doc__)
    tuner = os.path.abspath(args[0])
    fonts = FONTS[:1] if quick else FONTS
    missing = [f"{audio.PACKAGES[f]}" for f in fonts if not os.path.exists(audio.FONTS[f])]
    if shutil.which("fluidsynth") is None:
        missing.append("fluidsynth")
    if numpy is None:
        missing.append("python3-numpy")
    if missing:
        print(f"skipped: {', '.join(missing)} missing")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as directory:
        text = report(strings(tuner, directory, fonts), tempered(tuner, directory))
    print(text, end="")
    if goals_doc:
        figures.check_goals(goals_doc, text)
    if written:
        figures.write_between(written, "instrument-figures", text)


if __name__ == "__main__":
    main()
