#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Strum mode on rendered guitars: each open string of a strum as
tunepitch-tune --strum lists it, against the same string rendered alone;
and strum mode's processor time against the one-note engine's.

    engine/bench/strum_bench.py TUNEPITCH-TUNE [--write DOC]

Renders, with fluidsynth (dry), the open strings of each tuning, one MIDI
channel a string, 12 ms apart, from each Debian General MIDI sound font
present (nylon, steel and clean electric guitar in standard tuning, drop
D, DADGAD and open G; finger bass in standard tuning), each string bent a
known amount with the pitch wheel (up to 30 cents either way, one string
-80 cents), and once more in tune.  Each string alone is the same MIDI
file with the other strings' notes left out: the same channel, bend,
velocity, onset and font.  The strum is read with --strum --json, its row
half a second after the onset; each string alone by the peak of a
Hann-windowed DFT over the same span, from the string's onset to the
row's (the sound taken to 11025 Hz by sox).  Prints a table of the cents
between the two, how many strings lie within 1 cent, and the processor
time of --strum and of the one-note --list over the same strums.

Also synthesises (numpy) strums of stretched plucks (B = 1e-4, down and
up strokes, strings detuned up to 80 cents), each string held within a
cent of its fundamental partial in --strum's row; and bowed double stops
(12 harmonics at 1/n, a bow's slight noise; fifths tempered and pure, a
pure fourth, a tempered major third).  On every strum, rendered or
synthetic, and every double stop, the one-note --list's names are held
to the notes played: each string's or tone's nearest equal-tempered note
(a string bent -80 cents sounds nearest the semitone below); any other
name is listed.
--write rewrites DOC's table between its markers.  Exits 77 without
fluidsynth, sox, a sound font or numpy."""
import array
import json
import math
import multiprocessing
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

try:
    import numpy
except ImportError:
    numpy = None

import figures

FONTS = [("TimGM6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2"), ("FluidR3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"),
         ("MuseScore", "/usr/share/sounds/sf3/MuseScore_General.sf3")]
# GM program, its name, and the tunings played on it (tunepitch-tune's
# instrument and tuning names, with their strings as MIDI notes).
GUITAR_TUNINGS = [("standard", [40, 45, 50, 55, 59, 64]), ("drop-d", [38, 45, 50, 55, 59, 64]),
                  ("dadgad", [38, 45, 50, 55, 57, 62]), ("open-g", [38, 43, 50, 55, 59, 62])]
INSTRUMENTS = [(24, "nylon guitar", "guitar", GUITAR_TUNINGS), (25, "steel guitar", "guitar", GUITAR_TUNINGS),
               (27, "clean electric guitar", "guitar", GUITAR_TUNINGS),
               (33, "finger bass", "bass", [("standard", [28, 33, 38, 43])])]
# Each string's bend in cents, thickest first; the last string -80.
BENDS = [30, -20, 10, -30, 20, -80]
ONSET = 0.1  # seconds: where the first string is plucked
GAP = 0.012  # seconds between the strings
READ = 0.5  # seconds after the onset that the strum's row reads
SECONDS = 3.0  # of sound kept: the strings held, the render's tail cut
RATE = 11025  # the DFT's rate
SYNTH_RATE = 44100  # the synthetic strums' and double stops' rate
STRETCH = 1e-4  # the synthetic plucks' inharmonicity
# Synthetic strums of stretched plucks (each string's detune in cents,
# thickest first; strokes down or up) and double stops (bowed, no
# tuning; cents off the notes' equal temperament, a pure interval's
# upper note 2 cents sharp of it for a fifth, 2 flat for a fourth).
PURE_FIFTH, PURE_FOURTH = 1200 * math.log2(1.5) - 700, 1200 * math.log2(4 / 3) - 500
SYNTHETIC = [("guitar down", "guitar", "standard", [40, 45, 50, 55, 59, 64], [-20, 30, -80, 10, 15, -30], False),
             ("guitar up", "guitar", "standard", [40, 45, 50, 55, 59, 64], [25, -15, 5, -30, -25, 20], True),
             ("guitar down, E2 B3 E4 alike", "guitar", "standard", [40, 45, 50, 55, 59, 64],
              [-20, 0, 0, 0, -20, -20], False),
             ("guitar up, in tune", "guitar", "standard", [40, 45, 50, 55, 59, 64], [0] * 6, True),
             ("drop D down", "guitar", "drop-d", [38, 45, 50, 55, 59, 64], [-30, -10, 20, -80, 5, -5], False),
             ("drop D up", "guitar", "drop-d", [38, 45, 50, 55, 59, 64], [15, 25, -20, 10, -30, 30], True),
             ("bass down", "bass", "standard", [28, 33, 38, 43], [10, -30, 20, -15], False),
             ("bass up", "bass", "standard", [28, 33, 38, 43], [-25, 15, -10, 30], True)]
DOUBLE_STOPS = [("G3 D4 tempered fifth", None, None, [55, 62], [0, 0], False),
                ("G3 D4 pure fifth", None, None, [55, 62], [0, PURE_FIFTH], False),
                ("D4 A4 tempered fifth", None, None, [62, 69], [0, 0], False),
                ("D4 A4 pure fifth", None, None, [62, 69], [0, PURE_FIFTH], False),
                ("A4 E5 tempered fifth", None, None, [69, 76], [0, 0], False),
                ("A4 E5 pure fifth", None, None, [69, 76], [0, PURE_FIFTH], False),
                ("A3 D4 pure fourth", None, None, [57, 62], [0, PURE_FOURTH], False),
                ("C4 E4 tempered major third", None, None, [60, 64], [0, 0], False)]


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, (n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out)


def midi(path, program, notes, bends, only=None):
    """A MIDI file: each note on a channel of its own, bent by its cents
    (the wheel's range 2 semitones) before any note, 12 ms after the last,
    held to the end (960 ticks a second); with `only`, that note alone, the
    file otherwise the same."""
    events = []
    for c, cents in enumerate(bends):
        bend = max(0, min(16383, round(8192 + 8192 * cents / 200)))
        events += [(0, bytes([0xC0 | c, program])), (0, bytes([0xE0 | c, bend & 0x7F, bend >> 7]))]
    for c, note in enumerate(notes):
        if only is None or only == c:
            events.append((ONSET + GAP * c, bytes([0x90 | c, note, 100])))
            events.append((SECONDS, bytes([0x80 | c, note, 0])))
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
    """Dry, at 44.1 kHz, cut to SECONDS."""
    whole = wav + ".whole.wav"
    subprocess.run(["fluidsynth", "-ni", "-g", "0.8", "-R", "0", "-C", "0", "-F", whole, "-r", "44100", font, mid],
                   check=True, capture_output=True)
    subprocess.run(["sox", whole, wav, "trim", "0", str(SECONDS)], check=True, capture_output=True)
    os.remove(whole)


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


def fundamental(x, hz):
    """The DFT's peak within 60 cents of `hz`: a grid, then a golden
    section search to a hundredth of a cent."""
    at = lambda cents: power(x, hz * 2 ** (cents / 1200))
    best = max(range(-60, 61, 4), key=at)
    lo, hi = best - 4.0, best + 4.0
    while hi - lo > 0.01:
        a, b = lo + 0.382 * (hi - lo), lo + 0.618 * (hi - lo)
        if at(a) > at(b):
            hi = b
        else:
            lo = a
    return hz * 2 ** ((lo + hi) / 2 / 1200)


def cpu_of(command):
    """The processor time (user and system) of a child running `command`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return out, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def strum_row(job):
    """One strum: its cells, strings within 1 c, strings read, and the
    processor times of strum mode and the one-note engine on it."""
    tuner, directory, (name, font), (program, instrument, kind, tuning, notes), bent = job
    stem = os.path.join(directory, f"{name}-{program}-{tuning}-{'bent' if bent else 'in-tune'}")
    bends = BENDS[:len(notes) - 1] + [BENDS[-1]] if bent else [0] * len(notes)
    mid, wav = stem + ".mid", stem + ".wav"
    midi(mid, program, notes, bends)
    render(font, mid, wav)
    out, strum_cpu = cpu_of([tuner, "--strum", "--json", "--instrument", kind, "--tuning", tuning, wav])
    listed, one_cpu = cpu_of([tuner, "--list", wav])
    row = json.loads(out.splitlines()[0])
    played = [note + round(bend / 100) for note, bend in zip(notes, bends)]
    unplayed = [f"{name} {instrument} {tuning} {'bent' if bent else 'in tune'}: {n}"
                for n in unplayed_names(listed, played)]
    cells, near = [], 0
    for k, note in enumerate(notes):
        alone = f"{stem}-{k}.wav"
        midi(mid, program, notes, bends, only=k)
        render(font, mid, alone)
        start = ONSET + GAP * k
        x = samples(alone)[int(start * RATE):int((row["time"] + READ) * RATE)]
        string = row["strings"][k]
        if string["hz"] is None:
            cells.append(f"{string['target']} not heard")
            continue
        cents = 1200 * math.log2(string["hz"] / fundamental(x, 440.0 * 2 ** ((note - 69 + bends[k] / 100) / 12)))
        near += abs(cents) <= 1.0
        cells.append(f"{string['target']} {cents:+.2f} c")
    line = f"| {name} | {instrument} ({program}) | {tuning} | {'bent' if bent else 'in tune'} | " + " | ".join(
        cells + [""] * (6 - len(cells))) + f" | {near} of {len(notes)} |"
    return line, bent, near, len(notes), strum_cpu, one_cpu, unplayed


def unplayed_names(listed, played):
    """The names a one-note --list shows whose MIDI note is not among
    `played`, with their median Hz and onsets."""
    out = []
    for line in listed.splitlines():
        onset, name, note, hz = line.split()[:4]
        if int(note) not in played:
            out.append(f"{name} ({float(hz):.1f} Hz) at {onset} s")
    return out


def write_wav(path, x, rate=SYNTH_RATE):
    """16-bit mono; `x` peaks well under full scale."""
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes((numpy.clip(x, -1, 1) * 32767).astype("<i2").tobytes())


def pluck(f0, seconds, peak, rate=SYNTH_RATE):
    """A stretched pluck as the engine's fast tests make it: partials n up
    to 4 kHz at n f0 sqrt(1 + B n^2), at peak/n, the higher dying sooner."""
    t = numpy.arange(int(seconds * rate)) / rate
    x = numpy.zeros_like(t)
    n = 1
    while n * f0 < 4000:
        f = n * f0 * math.sqrt(1 + STRETCH * n * n)
        x += peak / n * numpy.exp(-(1 + 0.4 * n) * t) * numpy.sin(2 * math.pi * f * t + 0.9 * n)
        n += 1
    return x


def synthetic_strum(hz, up, seconds=2.0, rate=SYNTH_RATE):
    """The strings from ONSET, GAP apart, lowest first or (`up`) highest."""
    x = numpy.zeros(int(seconds * rate))
    for k, f in enumerate(hz):
        start = int((ONSET + GAP * (len(hz) - 1 - k if up else k)) * rate)
        x[start:] += pluck(f, seconds - start / rate, 0.05, rate)[:len(x) - start]
    return x


def double_stop(hz, seconds=2.5, rate=SYNTH_RATE):
    """Bowed tones from ONSET: 12 harmonics of each at 1/n (a sawtooth's
    spectrum), a 30 ms rise, the bow's slight noise (seeded, 40 dB under)."""
    t = numpy.arange(int((seconds - ONSET) * rate)) / rate
    tone = numpy.zeros_like(t)
    for f in hz:
        for n in range(1, 13):
            tone += numpy.sin(2 * math.pi * n * f * t + 0.4 * n) / n
    tone *= 0.05 / 3 * numpy.minimum(1, t / 0.03)
    tone += numpy.random.default_rng(7).normal(0, 0.01 * numpy.sqrt(numpy.mean(tone**2)), len(t))
    return numpy.concatenate([numpy.zeros(int(ONSET * rate)), tone])


def synthetic_row(job):
    """A synthetic strum of stretched plucks read by --strum, or a double
    stop (no tuning): the cells of strum mode's row (against each
    string's fundamental partial, f0 sqrt(1 + B)), strings within 1 c,
    strings, and the names the one-note --list shows of notes not played."""
    tuner, directory, (label, kind, tuning, notes, cents, up) = job
    hz = [440.0 * 2 ** ((note - 69 + c / 100) / 12) for note, c in zip(notes, cents)]
    wav = os.path.join(directory, "synthetic-" + "".join(ch for ch in label if ch.isalnum()) + ".wav")
    write_wav(wav, synthetic_strum(hz, up) if kind else double_stop(hz))
    played = [round(note + c / 100) for note, c in zip(notes, cents)]
    unplayed = [f"{label}: {n}" for n in unplayed_names(
        subprocess.run([tuner, "--list", wav], check=True, capture_output=True, text=True).stdout, played)]
    if not kind:
        return label, None, 0, 0, unplayed
    out = subprocess.run([tuner, "--strum", "--json", "--instrument", kind, "--tuning", tuning, wav], check=True,
                         capture_output=True, text=True).stdout
    row = json.loads(out.splitlines()[0])
    cells, near = [], 0
    for string, f in zip(row["strings"], hz):
        if string["hz"] is None:
            cells.append(f"{string['target']} not heard")
            continue
        error = 1200 * math.log2(string["hz"] / (f * math.sqrt(1 + STRETCH)))
        near += abs(error) <= 1.0
        cells.append(f"{string['target']} {error:+.2f} c")
    return label, cells, near, len(notes), unplayed


def main():
    args = sys.argv[1:]
    written = figures.take_option(args, "--write", __doc__)
    if len(args) != 1:
        sys.exit(__doc__)
    tuner = os.path.abspath(args[0])
    fonts = [(name, path) for name, path in FONTS if os.path.exists(path)]
    if shutil.which("fluidsynth") is None or shutil.which("sox") is None or not fonts or numpy is None:
        print("skipped: needs fluidsynth, sox, a sound font and numpy (Debian: fluidsynth sox timgm6mb-soundfont "
              "python3-numpy)")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as directory:
        jobs = [(tuner, directory, font, (program, instrument, kind, tuning, notes), bent) for font in fonts
                for program, instrument, kind, tunings in INSTRUMENTS for tuning, notes in tunings
                for bent in (True, False)]
        # The strums in parallel, each timed in its own worker: a child's
        # processor time is its own however many run.
        with multiprocessing.Pool(min(len(jobs), os.cpu_count() or 1)) as pool:
            rows = pool.map(strum_row, jobs)
            synthetic = pool.map(synthetic_row, [(tuner, directory, case) for case in SYNTHETIC + DOUBLE_STOPS])
    text = ("| Sound font | Instrument (GM program) | Tuning | Strings | " +
            " | ".join(f"string {6 - k}" for k in range(6)) + " | Within 1 c |\n|---|---|---|---|" + "---|" * 7 +
            "\n" + "".join(r[0] + "\n" for r in rows))
    within = {b: sum(r[2] for r in rows if r[1] == b) for b in (True, False)}
    total = {b: sum(r[3] for r in rows if r[1] == b) for b in (True, False)}
    strum_cpu, one_cpu = sum(r[4] for r in rows), sum(r[5] for r in rows)
    strums = [r for r in synthetic if r[1] is not None]
    text += ("\n| Synthetic strum (B = 1e-4) | " + " | ".join(f"string {6 - k}" for k in range(6)) +
             " | Within 1 c |\n|---|" + "---|" * 7 + "\n" +
             "".join(f"| {r[0]} | " + " | ".join(r[1] + [""] * (6 - len(r[1]))) +
                     f" | {r[2]} of {r[3]} |\n" for r in strums))
    synthetic_near, synthetic_total = sum(r[2] for r in strums), sum(r[3] for r in strums)
    unplayed = [u for r in rows for u in r[6]]
    stops_unplayed = [u for r in synthetic if r[1] is None for u in r[4]]
    synthetic_unplayed = [u for r in strums for u in r[4]]
    listing = lambda names: ": " + "; ".join(names) if names else ""
    ratio = strum_cpu / one_cpu
    met = lambda ok: "met" if ok else "missed"
    text += (f"\n| Goal | Measured | |\n|---|---|---|\n"
             f"| Each string bent (up to 30 c, one -80 c) within 1 c of it alone, 0.5 s after the strum | "
             f"{within[True]} of {total[True]} strings | {met(within[True] == total[True])} |\n"
             f"| Each string in tune within 1 c of it alone, 0.5 s after the strum | "
             f"{within[False]} of {total[False]} strings | {met(within[False] == total[False])} |\n"
             f"| Synthetic strums of stretched plucks (B = 1e-4), down and up: each string within 1 c, "
             f"0.5 s after the strum | {synthetic_near} of {synthetic_total} strings | "
             f"{met(synthetic_near == synthetic_total)} |\n"
             f"| The one-note tuner on every strum: no name of a note nobody played | "
             f"{len(unplayed) + len(synthetic_unplayed)} unplayed names on {len(rows) + len(strums)} strums"
             f"{listing(unplayed + synthetic_unplayed)} | {met(not unplayed and not synthetic_unplayed)} |\n"
             f"| The one-note tuner on double stops (bowed, 12 harmonics; fifths tempered and pure, a fourth, a "
             f"major third): no name of a note nobody played | {len(stops_unplayed)} unplayed names on "
             f"{len(synthetic) - len(strums)} double stops{listing(stops_unplayed)} | {met(not stops_unplayed)} |\n"
             f"| Strum mode's processor time at most twice the one-note engine's on the same strums | "
             f"{strum_cpu:.2f} s against {one_cpu:.2f} s: {ratio:.2f} times | {met(ratio <= 2.0)} |\n")
    print(text, end="")
    if written:
        figures.write_between(written, "strum_bench.py", text)


if __name__ == "__main__":
    main()
