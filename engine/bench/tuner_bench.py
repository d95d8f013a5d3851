#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The tuner's accuracy, latency and speed, as the tables of docs/tuner.md.

    engine/bench/tuner_bench.py TUNEPITCH-TUNE [--quick] [--fonts A,B] [--no-effects] [--check DOC] [--exact DOC]
    engine/bench/tuner_bench.py TUNEPITCH-TUNE [--quick] [--fonts A,B] [--no-effects] [--only-speed] [--kissfft TUNE]
        [--write DOC]...
    engine/bench/tuner_bench.py TUNEPITCH-TUNE [--fonts A,B] [--no-effects] --no-speed [--write DOC]...

Renders pure tones, harmonic tones without a fundamental, quiet notes,
sounds that are no note (DC, ultrasonic sines, hum), noisy and 16-bit
tones, notes over hum, hum alone away from 50 and 60 Hz, learned hum that
fades, hum that stops
and notes decaying into hum, every note of each instrument's range from four
General MIDI sound fonts (TimGM6mb, FluidR3, MuseScore General by
fluidsynth, dry; freepats by timidity, dry and again with its default
reverb and chorus, which --no-effects leaves out) and the piano's low strings against
their partials; runs tunepitch-tune --trace on each, judges what it shows
against what was played, and prints whether each goal is met.  --quick
plays one sound font and fewer tones; --fonts names the sound fonts.
--check fails when a goal that DOC shows as met is missed (an improvement
passes); --exact fails unless DOC shows every row of the accuracy tables
as measured, which holds for the FFT DOC was measured with only (both exit
77 without the sound fonts asked for).  Without them it measures the
speed too, against aubio's YIN on the same files: callgrind's count of
instructions and the processor time in the same run, at 44.1 and 384 kHz,
and with --kissfft, a tunepitch-tune built on kissfft beside it;
--only-speed measures that alone, --no-speed all but that (and
writes only the tables).  --write, once for each DOC, rewrites
what DOC shows between the markers it has of the tables, the speed and
the speed's summary.  A line on standard error tells each step."""
import array
import concurrent.futures
import contextlib
import io
import math
import os
import random
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import wave

import audio  # tests/support, on PYTHONPATH
import figures

STABLE_AFTER = 0.1  # seconds after an onset from which a tone must read within 0.1 cent
FLASH = 0.017  # seconds: another name shown this long at an attack or a release counts
RELEASE = 0.5  # seconds after a note's end in which its own name may still show
# Figures the goals are judged on, filled by the tables.
NOISY, PIANO, HUM, REAL, TONES, PURE, ROOM, LOW, EDGE = {}, {}, {}, {}, {}, [], {}, {}, []


def trace(tuner, path, *args):
    code, lines, err = audio.tune(tuner, "--trace", *args, path)
    if code != 0:
        sys.exit(f"{path}: {err}")
    # (time, name or None, hz, cents)
    return [(float(l[0]), None, 0.0, 0.0) if l[1] == "-" else (float(l[0]), l[1], float(l[2]), float(l[3]))
            for l in lines]


def judge(lines, notes, seconds, expected_cents=None):
    """Per played note: whether every name shown from its onset until the
    next is its own (and one is; the previous note's name, still shown
    over its release until this one shows, is not counted), the worst cents error once stable, the
    latency of its first right name and the delay of the display's "no
    note" after it ends; and the names shown before the first onset."""
    results, silent = [], [l for l in lines if l[1] and l[0] < audio.onset(0)]
    for i, note in enumerate(notes):
        start, end = audio.onset(i), audio.onset(i) + seconds
        until = audio.onset(i + 1) if i + 1 < len(notes) else math.inf
        mine = [l for l in lines if start <= l[0] < until]
        first = next((l[0] for l in mine if l[1] == audio.name_of(note)), None)
        # The previous note may still sound (its release) until this one shows.
        previous = audio.name_of(notes[i - 1]) if i > 0 else None
        names = [l[1] for l in mine if l[1] and not (l[1] == previous and (first is None or l[0] < first))]
        right = bool(names) and all(n == audio.name_of(note) for n in names)
        error = None
        if expected_cents is not None:
            # The state at STABLE_AFTER and every change after it, to the end.
            before = [l for l in lines if l[0] <= start + STABLE_AFTER]
            window = before[-1:] + [l for l in mine if start + STABLE_AFTER < l[0] <= end]
            error = max((abs(l[3] - expected_cents) if l[1] == audio.name_of(note) else math.inf) for l in window) \
                if window else math.inf
        off = next((l[0] for l in lines if l[0] >= end and l[1] is None), None)
        results.append({"note": note, "right": right, "wrong": sorted(set(n for n in names if n != audio.name_of(note))),
                        "latency": None if first is None else first - start,
                        "end": None if off is None else off - end, "error": error})
    return results, silent


# The freepats set again, rendered with timidity's default reverb and chorus.
WET = "freepats with reverb and chorus"


def ms(values):
    values = [v for v in values if v is not None]
    return f"{1000 * statistics.median(values):.0f} / {1000 * max(values):.0f}" if values else "-"


def pure_tones(tuner, directory, quick):
    print("### Pure tones\n")
    print("Every note from A0 to C8, 1 s each after 0.8 s of silence, as 32-bit float WAV.\n")
    print("| Rate | Detuned | Peak | Tones | Named right | Worst cents error once stable | "
          "Latency from E2, median / worst | Latency below E2, worst | No note after the end, median / worst |")
    print("|---|---|---|---|---|---|---|---|---|")
    notes = list(range(21, 109, 5 if quick else 1))
    for rate in (44100,) if quick else (44100, 48000):
        for cents in (0.0, 13.0, -27.0):
            for peak in (-6.0, -50.0):
                progress(f"pure tones at {rate} Hz, {cents:+.0f} c, {peak:.0f} dBFS")
                path = os.path.join(directory, "tones.wav")
                audio.write_float_wav(path, audio.tone([audio.hz_of(n, cents) for n in notes], 1.0, rate, peak), rate)
                results, silent = judge(trace(tuner, path), notes, 1.0, cents)
                worst = max(results, key=lambda r: r["error"])
                PURE.append((max(r["latency"] for r in results if r["note"] >= 40), max(r["end"] for r in results),
                             worst["error"]))
                print(f"| {rate} | {cents:+.0f} c | {peak:.0f} dBFS | {len(notes)} | "
                      f"{sum(r['right'] for r in results)} | {worst['error']:.2f} c ({audio.name_of(worst['note'])}) | "
                      f"{ms(r['latency'] for r in results if r['note'] >= 40)} ms | "
                      f"{ms(r['latency'] for r in results if r['note'] < 40).split(' / ')[-1]} ms | "
                      f"{ms(r['end'] for r in results)} ms |")
    print()


def low_rates(tuner, directory, quick):
    print("### Low rates\n")
    print("Every note from A0 up to 0.42 of the rate (every fifth with --quick), 1 s each after 0.8 s of silence, "
          "as 32-bit float WAV: sines, and the 1st to 3rd harmonics at equal amplitude (those under the Nyquist "
          "frequency), -6 dBFS peak.  A tone is right when every name shown is its own, unnamed when none "
          "shows.\n")
    print("| Rate | Sound | Tones | Named right | Not named | Named wrong |")
    print("|---|---|---|---|---|---|")
    path = os.path.join(directory, "low.wav")
    for rate in (8000, 11025, 16000, 22050):
        notes = [n for n in range(21, 128, 5 if quick else 1) if audio.hz_of(n) < 0.42 * rate]
        for what, harmonics in (("sines", (1,)), ("three harmonics", (1, 2, 3))):
            progress(f"low rates: {what} at {rate} Hz")
            audio.write_float_wav(path, audio.tone([audio.hz_of(n) for n in notes], 1.0, rate, -6.0, harmonics), rate)
            results, silent = judge(trace(tuner, path), notes, 1.0)
            right = sum(r["right"] for r in results)
            wrong = [r for r in results if r["wrong"]]
            LOW[(rate, what)] = len(wrong) + len(silent)
            shown = ", ".join(f"{audio.name_of(r['note'])} as {' '.join(r['wrong'])}" for r in wrong[:4])
            print(f"| {rate} | {what} | {len(notes)} | {right} | {len(notes) - right - len(wrong)} | "
                  f"{len(wrong)}{f' ({shown})' if shown else ''} |")
    print()


def edge_tones(tuner, directory):
    print("### The semitone's edge\n")
    print("A steady tone at the midpoint in Hz of two semitones, 3 s after 0.8 s of silence at 44.1 kHz as 32-bit "
          "float WAV, -12 dBFS peak, alone and over white noise (seeded); either name is right, with its cents.\n")
    print("| Tone | Noise | Latency of the first name | Names shown | Changes of name |")
    print("|---|---|---|---|---|")
    path = os.path.join(directory, "edge.wav")
    rate, rng = 44100, random.Random(5)
    for low in (40, 69, 96):
        hz = (audio.hz_of(low) + audio.hz_of(low + 1)) / 2
        for noise_db in (None, -52.0, -40.0):
            progress(f"edge tone {hz:.2f} Hz, noise {noise_db}")
            samples = audio.tone([hz], 3.0, rate, -12.0)
            if noise_db is not None:
                sigma = 10 ** (noise_db / 20)
                samples = [v + rng.gauss(0, sigma) for v in samples]
            audio.write_float_wav(path, samples, rate)
            lines = trace(tuner, path)
            named = [l for l in lines if l[1]]
            first = named[0][0] - audio.onset(0) if named else None
            allowed = {audio.name_of(low), audio.name_of(low + 1)}
            changes = sum(1 for a, b in zip(named, named[1:]) if a[1] != b[1])
            wrong = sum(1 for l in named if l[1] not in allowed)
            EDGE.append((first, changes + wrong))
            print(f"| {hz:.2f} Hz ({audio.name_of(low)} / {audio.name_of(low + 1)}) | "
                  f"{'none' if noise_db is None else f'{noise_db:.0f} dBFS RMS'} | "
                  f"{'-' if first is None else f'{1000 * first:.0f} ms'} | "
                  f"{' '.join(sorted(set(l[1] for l in named))) or '-'} | {changes} |")
    print()


def real_notes(tuner, directory, fonts, effects=True):
    print("### Real notes\n")
    print("Every note of each instrument's usual range from the recorded samples of a General MIDI sound font, "
          "played without chorus or reverb by fluidsynth (freepats: by timidity, also without them, 16-bit with "
          "its dither and noise shaping), 1 s each after 0.8 s of silence.  Flashes: another name shown for 17 ms or "
          "more at an attack or a release; names in the gaps: any other name between notes, or the note's own "
          "more than 0.5 s after its end.  " f"{WET} is the freepats set again with timidity's default effects, "
          "scored by the same rules: the previous note's reverb tail under an attack is its release (its name is "
          "not counted until the new one shows, and counts as wrong after), and a tail that still names the note "
          "more than 0.5 s after its end is a name in the gaps.\n")
    print("| Sound font | Instrument (GM program) | Range | Notes | Named right | Wrong names shown | "
          "Flashes | Names in the gaps | Latency from E2, median / worst |")
    print("|---|---|---|---|---|---|---|---|---|")
    # Each set: its name in the tables, the sound font, and whether
    # timidity adds its default reverb and chorus.
    sets = [(font, font, False) for font in fonts]
    if effects and "freepats" in fonts:
        sets.append((WET, "freepats", True))
    for label, font, wet in sets:
        if not audio.have_fluidsynth(font):
            print(f"| {label} | (not installed: {audio.PACKAGES[font]}) | | | | | | | |")
            continue
        for instrument, (program, low, high) in audio.INSTRUMENTS.items():
            if font == "freepats" and instrument == "choir":
                print(f"| {label} | {instrument} ({program}) | (not in freepats) | | | | | | |")
                continue
            progress(f"{label} {instrument}")
            notes = list(range(low, high + 1))
            lines = trace(tuner, audio.render(directory, instrument, notes, font, effects=wet))
            results, _ = judge(lines, notes, 1.0)
            right = sum(r["right"] for r in results)
            wrong = " ".join(f"{audio.name_of(r['note'])}:{'/'.join(r['wrong']) or 'none'}"
                             for r in results if not r["right"])
            octave = sum(1 for r in results if any(w.rstrip("-0123456789") == audio.name_of(r["note"]).rstrip(
                "-0123456789") for w in r["wrong"]))
            flash, gaps = flashes(lines, notes, 1.0), names_in_gaps(lines, notes, 1.0)
            t = REAL.setdefault(label, [0, 0, 0, 0, 0])
            for k, v in enumerate((len(notes), right, octave, flash, gaps)):
                t[k] += v
            print(f"| {label} | {instrument} ({program}) | {audio.name_of(low)} to {audio.name_of(high)} | "
                  f"{len(notes)} | {right} | {wrong or 'none'} | {flash} | {gaps} | "
                  f"{ms(r['latency'] for r in results if r['note'] >= 40)} ms |")
    for font, (n, right, octave, flash, gaps) in REAL.items():
        print(f"| {font} | all | | {n} | {right} ({100.0 * right / n:.1f} %) | {octave} notes with an octave "
              f"name | {flash} | {gaps} | |")
    print()


def quiet_and_missing(tuner, directory):
    print("### No fundamental, quiet notes, silence and noise\n")
    print("| Sound | Notes | Named right | Names shown where none belongs |")
    print("|---|---|---|---|")
    path = os.path.join(directory, "sound.wav")
    rows = [("harmonics 2 to 8 of 55 Hz (A1), none at 55 Hz", [33]),
            ("harmonics 2 to 8 of A0 to G#1, no fundamental", list(range(21, 33)))]
    for what, notes in rows:
        audio.write_float_wav(path, audio.tone([audio.hz_of(n) for n in notes], 1.0, 44100, -12,
                                               harmonics=range(2, 9)))
        results, silent = judge(trace(tuner, path), notes, 1.0)
        print(f"| {what} | {len(notes)} | {sum(r['right'] for r in results)} | {len(silent)} |")
    notes = list(range(21, 109, 3))
    audio.write_float_wav(path, audio.tone([audio.hz_of(n) for n in notes], 1.0, 44100, -70))
    results, silent = judge(trace(tuner, path), notes, 1.0)
    print(f"| sines peaking at -70 dBFS, A0 to C8 every third note | {len(notes)} | "
          f"{sum(r['right'] for r in results)} | {len(silent)} |")
    if audio.have_fluidsynth():
        for instrument in ("piano", "nylon guitar"):
            program, low, high = audio.INSTRUMENTS[instrument]
            notes = list(range(low, high + 1, 3))
            rendered = audio.render(directory, instrument, notes)
            with wave.open(rendered) as w:
                channels, rate = w.getnchannels(), w.getframerate()
                pcm = array.array("h", w.readframes(w.getnframes()))
            if sys.byteorder == "big":
                pcm.byteswap()
            mono = [sum(pcm[i:i + channels]) / channels for i in range(0, len(pcm), channels)]
            scale = 10 ** (-70 / 20) / max(abs(v) for v in mono)
            audio.write_float_wav(path, [v * scale for v in mono], rate)
            results, silent = judge(trace(tuner, path), notes, 1.0)
            print(f"| {instrument} (TimGM6mb) peaking at -70 dBFS, every third note | {len(notes)} | "
                  f"{sum(r['right'] for r in results)} | {len(silent)} |")
    rng = random.Random(1)
    for db in (-75.0, -40.0, -6.0):
        sigma = 10 ** (db / 20)
        audio.write_float_wav(path, [rng.gauss(0, sigma) for _ in range(44100 * 5)])
        lines = trace(tuner, path)
        print(f"| white noise at {db:.0f} dBFS RMS, 5 s | 0 | | {sum(1 for l in lines if l[1])} |")
    audio.write_float_wav(path, [0.0] * (44100 * 5))
    print(f"| digital silence, 5 s | 0 | | {sum(1 for l in trace(tuner, path) if l[1])} |")
    print()


def progress(what):
    """One line on standard error per step, so a long run shows where it is."""
    print(f"tuner_bench: {what}", file=sys.stderr, flush=True)


def flashes(lines, notes, seconds):
    """Other names shown for FLASH or longer from each onset to the next
    (the previous note's name before the first right one aside)."""
    count = 0
    for i, note in enumerate(notes):
        start = audio.onset(i)
        until = audio.onset(i + 1) if i + 1 < len(notes) else math.inf
        previous = audio.name_of(notes[i - 1]) if i > 0 else None
        right_seen = False
        for at, line in enumerate(lines):
            if not start <= line[0] < until or not line[1]:
                continue
            if line[1] == audio.name_of(note):
                right_seen = True
                continue
            if line[1] == previous and not right_seen:
                continue
            if at > 0 and lines[at - 1][1] == line[1]:
                continue  # counted from the change that showed it
            end = next((l[0] for l in lines[at + 1:] if l[1] != line[1]), until)
            if end - line[0] >= FLASH:
                count += 1
    return count


def names_in_gaps(lines, notes, seconds):
    """Names shown between notes other than the note just ended, or any
    name more than RELEASE after its end, and before the first note."""
    shown = 0
    for i in range(-1, len(notes)):
        start = audio.onset(i) + seconds if i >= 0 else 0.0
        until = audio.onset(i + 1) if i + 1 < len(notes) else math.inf
        own = audio.name_of(notes[i]) if i >= 0 else None
        shown += sum(1 for at, l in enumerate(lines) if start <= l[0] < until and l[1] and
                     (l[1] != own or l[0] > start + RELEASE) and (at == 0 or lines[at - 1][1] != l[1]))
    return shown


def hum_samples(mains, count, rate, rms_db):
    """`mains` Hz with its second and third harmonics at equal amplitude,
    `rms_db` RMS in all."""
    a = 10 ** (rms_db / 20) * math.sqrt(2 / 3)
    w = [2 * math.pi * mains * h / rate for h in (1, 2, 3)]
    return [a * (math.sin(w[0] * i) + math.sin(w[1] * i) + math.sin(w[2] * i)) for i in range(count)]


def not_a_note(tuner, directory):
    print("### What is no note\n")
    print("Each sound alone, as 32-bit float WAV at 44.1 kHz; a display of any name counts.\n")
    print("| Sound | Seconds | Names shown |")
    print("|---|---|---|")
    path = os.path.join(directory, "sound.wav")
    rate = 44100
    rows = [("DC of 0.1", [0.1] * (3 * rate)), ("DC of 1.0", [1.0] * (3 * rate)),
            ("20 Hz square wave at 0.3", [0.3 if (i * 40 // rate) % 2 else -0.3 for i in range(3 * rate)])]
    for db in (-6.0, -20.0, -80.0):
        sines = array.array("f")
        for khz in range(5, 21):
            sines.extend(audio.tone([khz * 1000.0], 0.5, rate, db)[int(audio.GAP_SECONDS * rate):])
        rows.append((f"sines of 5, 6 ... 20 kHz at {db:.0f} dBFS, 0.5 s each", sines))
    rows.append(("a 17.64 kHz sine at -80 dBFS", audio.tone([17640.0], 3.0, rate, -80)))
    for mains in (50, 60):
        rows.append((f"{mains} Hz hum with its 2nd and 3rd harmonics at -30 dBFS RMS",
                     hum_samples(mains, 5 * rate, rate, -30)))
    for what, samples in rows:
        progress(what)
        audio.write_float_wav(path, samples, rate)
        lines = trace(tuner, path)
        TONES[what] = sum(1 for l in lines if l[1])
        print(f"| {what} | {len(samples) / rate:.1f} | {TONES[what]} |")
    print()
    print("| Sound | Named right | Latency after the disturbance ends |")
    print("|---|---|---|")
    rng = random.Random(2)
    note = audio.tone([440.0], 3.0, rate, -9)[int(audio.GAP_SECONDS * rate):]
    for what, before in [("A4 at -9 dBFS right after 1 s of white noise at -8 dBFS RMS",
                          [rng.gauss(0, 10 ** (-7.9 / 20)) for _ in range(rate)]),
                         ("A4 at -9 dBFS right after 0.1 s of samples of 1e30",
                          [1e30 if i % 2 else -1e30 for i in range(rate // 10)]),
                         ("A4 at -9 dBFS over a DC offset of 0.3", [])]:
        progress(what)
        samples = before + list(note)
        if not before:
            samples = [v + 0.3 for v in note]
        audio.write_float_wav(path, samples, rate)
        lines = trace(tuner, path)
        end = len(before) / rate
        shown = [l for l in lines if l[1]]
        right = bool(shown) and all(l[1] == "A4" for l in shown)
        first = next((l[0] for l in shown if l[1] == "A4"), None)
        print(f"| {what} | {'yes' if right else 'no: ' + ' '.join(sorted(set(l[1] for l in shown)))} | "
              f"{'-' if first is None else f'{1000 * (first - end):.0f} ms'} |")
    print()
    return rows


def noisy_tones(tuner, directory):
    print("### Noise, 16-bit and quiet tones\n")
    print("Every fifth note from E2 to C7, 1 s each after 0.8 s of silence, at 44.1 kHz; readings are the "
          "display's changes from 0.1 s after each onset to its end.\n")
    print("| Sound | Tones | Named right | Readings within 3 c | Within 0.1 c | Worst cents error |")
    print("|---|---|---|---|---|---|")
    rate = 44100
    notes = list(range(40, 97, 5))
    path = os.path.join(directory, "noisy.wav")
    clean = audio.tone([audio.hz_of(n) for n in notes], 1.0, rate, -6)
    rng = random.Random(3)
    sigma = 10 ** ((-6 - 3 - 20) / 20)  # the sine's RMS, 3 dB under its peak, less 20 dB
    for what, write in [("sines at 20 dB SNR (white noise, 32-bit float)",
                         lambda: audio.write_float_wav(path, [v + rng.gauss(0, sigma) for v in clean], rate)),
                        ("sines at -50 dBFS as 16-bit WAV",
                         lambda: audio.write_pcm16_wav(path, audio.tone([audio.hz_of(n) for n in notes], 1.0, rate,
                                                                        -50), rate))]:
        progress(what)
        write()
        lines = trace(tuner, path)
        results, _ = judge(lines, notes, 1.0, 0.0)
        readings = [l for i, n in enumerate(notes) for l in lines
                    if audio.onset(i) + STABLE_AFTER < l[0] <= audio.onset(i) + 1.0]
        errors = [abs(l[3]) if l[1] == audio.name_of(notes[i]) else math.inf
                  for i, n in enumerate(notes) for l in lines
                  if audio.onset(i) + STABLE_AFTER < l[0] <= audio.onset(i) + 1.0]
        within3 = 100.0 * sum(e <= 3 for e in errors) / len(errors)
        within01 = 100.0 * sum(e <= 0.1 for e in errors) / len(errors)
        print(f"| {what} | {len(notes)} | {sum(r['right'] for r in results)} | {within3:.1f} % of "
              f"{len(readings)} | {within01:.1f} % | {max(errors):.2f} c |")
        NOISY[what] = (within3, max(errors))
    print()


def partial_hz(samples, rate, nominal):
    """The frequency of the strongest partial within 80 cents of
    `nominal`, from a Hann-windowed DFT of the samples: decimated by three
    passes of a moving average, searched on a 2-cent grid, then refined
    by golden section to a hundredth of a cent."""
    step = max(1, int(rate / (16 * nominal)))
    x = samples
    for _ in range(3):
        run, out = 0.0, []
        for i, v in enumerate(x):
            run += v - (x[i - step] if i >= step else 0.0)
            out.append(run / step)
        x = out
    x = x[::step]
    fs = rate / step
    n = len(x)
    xw = [v * (0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))) for i, v in enumerate(x)]

    def power(f):
        w = 2 * math.pi * f / fs
        c = s = 0.0
        cw, sw = math.cos(w), math.sin(w)
        cr, sr = 1.0, 0.0
        for v in xw:
            c += v * cr
            s += v * sr
            cr, sr = cr * cw - sr * sw, sr * cw + cr * sw
        return c * c + s * s

    grid = [nominal * 2 ** (c / 1200) for c in range(-80, 81, 2)]
    best = max(range(len(grid)), key=lambda k: power(grid[k]))
    lo, hi = grid[max(0, best - 1)], grid[min(len(grid) - 1, best + 1)]
    g = (math.sqrt(5) - 1) / 2
    a, b = hi - g * (hi - lo), lo + g * (hi - lo)
    pa, pb = power(a), power(b)
    while 1200 * math.log2(hi / lo) > 0.01:
        if pa > pb:
            hi, b, pb = b, a, pa
            a = hi - g * (hi - lo)
            pa = power(a)
        else:
            lo, a, pa = a, b, pb
            b = lo + g * (hi - lo)
            pb = power(b)
    return (lo + hi) / 2


def piano_partials(tuner, directory, fonts):
    print("### The piano's low strings\n")
    print("Piano A0 to G#2 of each sound font: the median of the displayed Hz from 0.3 to 0.9 s after each onset "
          "against the fundamental partial of the same rendered note (a DFT of 0.1 to 1.0 s after the onset), "
          "and the latency of the first right name.\n")
    print("| Sound font | Notes | Named right | Reading against the partial, median / worst | "
          "Within 2 c | Latency, median / worst |")
    print("|---|---|---|---|---|---|")
    notes = list(range(21, 45))
    for font in fonts:
        if not audio.have_fluidsynth(font):
            print(f"| {font} | (not installed: {audio.PACKAGES[font]}) | | | | |")
            continue
        progress(f"piano partials, {font}")
        path = audio.render(directory, "piano", notes, font)
        lines = trace(tuner, path)
        results, _ = judge(lines, notes, 1.0)
        samples, rate = audio.read_mono(path)
        offsets = []
        for i, note in enumerate(notes):
            start = audio.onset(i)
            hz = [l[2] for l in lines if l[1] == audio.name_of(note) and start + 0.3 <= l[0] <= start + 0.9]
            if not hz:
                offsets.append(math.inf)
                continue
            partial = partial_hz(samples[int((start + 0.1) * rate):int((start + 1.0) * rate)], rate,
                                 audio.hz_of(note))
            offsets.append(1200 * math.log2(statistics.median(hz) / partial))
        worst = max(offsets, key=abs)
        within = sum(abs(o) <= 2 for o in offsets)
        print(f"| {font} | {len(notes)} | {sum(r['right'] for r in results)} | "
              f"{statistics.median(offsets):+.1f} / {worst:+.1f} c | {within} | "
              f"{ms(r['latency'] for r in results)} ms |")
        PIANO[font] = (within, len(notes), max((r['latency'] or math.inf) for r in results))
    print()


def partials_samples(partials, phases, count, rate, rms_db):
    """The partials (Hz) at equal amplitude and the given phases,
    `rms_db` RMS in all."""
    a = 10 ** (rms_db / 20) * math.sqrt(2 / len(partials))
    w = [2 * math.pi * f / rate for f in partials]
    return [a * sum(math.sin(wk * i + p) for wk, p in zip(w, phases)) for i in range(count)]


def struck_samples(note, seconds, rate, peak_db):
    """Six partials stretched as a piano's (B = 0.0004) at 1/n, the n-th
    decaying sqrt(n) times as fast as the fundamental, which falls 60 dB in
    8 s; the sum peaking at `peak_db`."""
    f0 = audio.hz_of(note)
    out = [0.0] * int(seconds * rate)
    for n in range(1, 7):
        w, fall = 2 * math.pi * n * f0 * math.sqrt(1 + 0.0004 * n * n) / rate, -3 / 8 * math.sqrt(n) / rate
        out = [v + 10 ** (fall * i) * math.sin(w * i + 0.7 * n) / n for i, v in enumerate(out)]
    scale = 10 ** (peak_db / 20) / max(abs(v) for v in out)
    return [v * scale for v in out]


def room_hum(tuner, directory):
    print("### Hum alone, hum that stops, notes decaying into hum\n")
    print("Hum from the first sample, 3 s at 44.1 kHz as 32-bit float WAV, at -70, -55 and -40 dBFS RMS, each "
          "with two sets of random phases; a display of any name counts.\n")
    print("| Hum | Files | Names shown |")
    print("|---|---|---|")
    path = os.path.join(directory, "room.wav")
    rate, rng, names = 44100, random.Random(4), 0
    sets = [(f"{m} Hz with its 2nd and 3rd harmonics", [m, 2 * m, 3 * m]) for m in (47, 49.8, 50.2, 53, 57, 60.2, 63)]
    sets += [("50, 100 and 145 Hz (a partial off the series)", [50, 100, 145]),
             ("60, 120 and 175 Hz (a partial off the series)", [60, 120, 175])]
    for what, partials in sets:
        progress(f"hum: {what}")
        shown = files = 0
        for db in (-70.0, -55.0, -40.0):
            for _ in range(2):
                phases = [rng.uniform(0, 2 * math.pi) for _ in partials]
                audio.write_float_wav(path, partials_samples(partials, phases, 3 * rate, rate, db), rate)
                shown += sum(1 for l in trace(tuner, path) if l[1])
                files += 1
        names += shown
        print(f"| {what} | {files} | {shown} |")
    ROOM["hum"] = names
    print()
    print("Hum switched on after 0.5 s of silence, 3 s, with its 2nd and 3rd harmonics, at -66, -60, -50 and "
          "-40 dBFS RMS, random phases: how long a name shows.\n")
    print("| Hum | Files | Seconds with a name |")
    print("|---|---|---|")
    ROOM["switched"], phase_rng = {}, random.Random(6)
    for mains in (49.8, 50, 50.2, 59.8, 60, 60.2, 47, 53, 57, 63):
        progress(f"hum switched on: {mains} Hz")
        shown = files = 0
        for db in (-66.0, -60.0, -50.0, -40.0):
            phases = [phase_rng.uniform(0, 2 * math.pi) for _ in range(3)]
            samples = [0.0] * (rate // 2) + partials_samples([mains, 2 * mains, 3 * mains], phases, 3 * rate, rate, db)
            audio.write_float_wav(path, samples, rate)
            lines = trace(tuner, path)
            shown += sum(b[0] - a[0] for a, b in zip(lines, lines[1:] + [(3.5,)]) if a[1])
            files += 1
        exact = abs(mains / 50 - 1) <= 0.005 or abs(mains / 60 - 1) <= 0.005
        ROOM["switched"][exact] = ROOM["switched"].get(exact, 0.0) + shown
        print(f"| {mains} Hz | {files} | {shown:.2f} |")
    print()
    print("Hum from the first sample, with its 2nd and 3rd harmonics, steady for 1.5 s (learned and notched out), "
          "then fading 60 dB at 10 or 40 dB a second, at -40, -55 and -70 dBFS RMS, random phases: how long a name "
          "shows.\n")
    print("| Hum | Files | Seconds with a name |")
    print("|---|---|---|")
    ROOM["faded"], fade_rng = 0.0, random.Random(8)
    for mains in (47, 50.2, 53, 57, 60, 63):
        progress(f"learned hum fading: {mains} Hz")
        shown = files = 0
        for db in (-40.0, -55.0, -70.0):
            for fall in (10.0, 40.0):
                phases = [fade_rng.uniform(0, 2 * math.pi) for _ in range(3)]
                seconds = 1.5 + 60 / fall
                samples = partials_samples([mains, 2 * mains, 3 * mains], phases, int(seconds * rate), rate, db)
                gain = [10 ** (-fall * max(0.0, i / rate - 1.5) / 20) for i in range(len(samples))]
                audio.write_float_wav(path, [v * g for v, g in zip(samples, gain)], rate)
                lines = trace(tuner, path)
                shown += sum(b[0] - a[0] for a, b in zip(lines, lines[1:] + [(seconds,)]) if a[1])
                files += 1
        ROOM["faded"] += shown
        print(f"| {mains} Hz | {files} | {shown:.2f} |")
    print()
    print("| Sound | Named right | Other names shown | Latency of the note |")
    print("|---|---|---|---|")
    wrong = 0
    for note in (69, 63):
        what = (f"{audio.name_of(note)} struck (six stretched partials, -14 dBFS peak, decaying over 8 s) over "
                "50 Hz hum at -66 dBFS RMS from the first sample")
        progress(what)
        hum = hum_samples(50, 9 * rate, rate, -66)
        audio.write_float_wav(path, [a + b for a, b in zip(struck_samples(note, 9, rate, -14), hum)], rate)
        lines = trace(tuner, path)
        own = [l for l in lines if l[1] == audio.name_of(note)]
        other = sum(1 for at, l in enumerate(lines) if l[1] and l[1] != audio.name_of(note) and
                    (at == 0 or lines[at - 1][1] != l[1]))
        wrong += other + (not own)
        print(f"| {what} | {'yes' if own else 'no'} | {other} | {1000 * own[0][0]:.0f} ms |" if own else
              f"| {what} | no | {other} | - |")
    ROOM["decay"] = wrong
    late = 0.0
    for mains in (50, 60):
        what = (f"A4 at -26 dBFS after 1 s of a {mains} Hz sine at -6 dBFS and 0.5 s of silence "
                "(16-bit, dithered)")
        progress(what)
        sound = ([0.5 * math.sin(2 * math.pi * mains * i / rate) for i in range(rate)] + [0.0] * (rate // 2) +
                 [0.05 * math.sin(2 * math.pi * 440 * i / rate) for i in range(2 * rate)])
        audio.write_pcm16_wav(path, [v + rng.triangular(-1, 1) / 32768 for v in sound], rate)
        lines = trace(tuner, path)
        first = next((l[0] for l in lines if l[1] == "A4"), None)
        other = sum(1 for at, l in enumerate(lines) if l[1] and l[1] != "A4" and (at == 0 or lines[at - 1][1] != l[1]))
        wrong += other
        latency = math.inf if first is None else first - 1.5
        late = max(late, latency)
        print(f"| {what} | {'yes' if first is not None else 'no'} | {other} | "
              f"{'-' if first is None else f'{1000 * latency:.0f} ms'} |")
    ROOM["stop"] = (wrong - ROOM["decay"], late)
    print()


def hum_under_notes(tuner, directory):
    print("### Notes over mains hum\n")
    print("Every note of the nylon guitar (TimGM6mb) with hum (the mains frequency and its 2nd and 3rd harmonics, "
          "-30 dBFS RMS in all) before, between and after the notes.\n")
    print("| Hum | Notes | Named right | Other names shown | Names in the gaps |")
    print("|---|---|---|---|---|")
    if not audio.have_fluidsynth():
        print("| (fluidsynth and TimGM6mb are needed) | | | | |\n")
        return
    program, low, high = audio.INSTRUMENTS["nylon guitar"]
    notes = list(range(low, high + 1))
    rendered = audio.render(directory, "nylon guitar", notes)
    samples, rate = audio.read_mono(rendered)
    path = os.path.join(directory, "hum.wav")
    for mains in (50, 60):
        progress(f"nylon guitar over {mains} Hz hum")
        h = hum_samples(mains, len(samples), rate, -30)
        audio.write_float_wav(path, [a + b for a, b in zip(samples, h)], rate)
        lines = trace(tuner, path)
        results, _ = judge(lines, notes, 1.0)
        wrong = sum(1 for r in results if r['wrong'])
        gaps = names_in_gaps(lines, notes, 1.0)
        print(f"| {mains} Hz | {len(notes)} | {sum(r['right'] for r in results)} | {wrong} | {gaps} |")
        HUM[mains] = (sum(r['right'] for r in results), len(notes), gaps)
    print()


def goals():
    print("### Goals\n")
    print("| Goal | Measured | Met |")
    print("|---|---|---|")

    def row(goal, measured, met):
        print(f"| {goal} | {measured} | {'met' if met else 'missed'} |")

    if PURE:
        latency, end, error = (max(v[k] for v in PURE) for k in range(3))
        row("pure tones within 0.1 c once stable", f"worst {error:.2f} c", error <= 0.1)
        row("latency from E2 up at most 50 ms, no note at most 150 ms after the end",
            f"worst {1000 * latency:.0f} ms and {1000 * end:.0f} ms", latency <= 0.05 and end <= 0.15)
    for font, (n, right, octave, flash, gaps) in REAL.items():
        other = n - right - octave
        row(f"{font}: every note named right, no octave name, other names at most 1 % of notes, "
            "no name between notes",
            f"{right} of {n} right, {octave} with an octave name, {other} with another, {gaps} names in the gaps",
            right == n and octave == 0 and other <= 0.01 * n and gaps == 0)
        row(f"{font}: no other name for 17 ms or more at an attack or a release", f"{flash} flashes", flash == 0)
    for mains, (right, n, gaps) in HUM.items():
        row(f"notes over {mains} Hz hum keep their names, the hum names nothing",
            f"{right} of {n}, {gaps} names in the gaps", right == n and gaps == 0)
    if ROOM:
        row("hum at 47 to 53 and 57 to 63 Hz, any phases, with a partial off the series, at -70 to -40 dBFS RMS "
            "names nothing", f"{ROOM['hum']} names", ROOM["hum"] == 0)
        row("notes decaying into hum present from the first sample show nothing but the note",
            f"{ROOM['decay']} other names or notes missed", ROOM["decay"] == 0)
        row("hum within 0.5 % of 50 or 60 Hz switched on after silence names nothing",
            f"{ROOM['switched'][True]:.2f} s with a name", ROOM["switched"][True] == 0)
        row("hum at 47 to 53 and 57 to 63 Hz switched on after silence names nothing",
            f"{ROOM['switched'][False]:.2f} s with a name", ROOM["switched"][False] == 0)
        row("hum at 47 to 53 and 57 to 63 Hz learned, then fading, names nothing",
            f"{ROOM['faded']:.2f} s with a name", ROOM["faded"] == 0)
        others, late = ROOM["stop"]
        row("hum that stops leaves no name in the silence, and the next note shows within 50 ms",
            f"{others} other names, latest {1000 * late:.0f} ms", others == 0 and late <= 0.05)
    if LOW:
        row("at 8, 11.025, 16 and 22.05 kHz every tone under 0.42 of the rate named right or not at all",
            f"{sum(LOW.values())} named wrong", sum(LOW.values()) == 0)
    if EDGE:
        late = max(math.inf if first is None else first for first, _ in EDGE)
        flips = sum(changes for _, changes in EDGE)
        row("a tone at its semitone's edge named within 100 ms, under one name",
            f"latest {'never' if late == math.inf else f'{1000 * late:.0f} ms'}, {flips} changes of name",
            late <= 0.1 and flips == 0)
    for font, (within, n, latency) in PIANO.items():
        row(f"{font}: piano A0 to G#2 within 2 c of the fundamental partial, named within 250 ms",
            f"{within} of {n} within 2 c, latest {1000 * latency:.0f} ms", within == n and latency <= 0.25)
    for what, (within3, worst) in NOISY.items():
        if "SNR" in what:
            row("at 20 dB SNR, 99 % of readings within 3 c", f"{within3:.1f} %", within3 >= 99)
        else:
            row(f"{what}: within 0.1 c once stable", f"worst {worst:.2f} c", worst <= 0.1)
    for what, names in TONES.items():
        row(f"{what} names nothing", f"{names} names", names == 0)
    print()


# aubio's YIN with the window that reaches A0, run as a peer program.
PEER = ["aubiopitch", "-p", "yinfast", "-B", "4096", "-H", "512", "-i"]
RUNS = 5  # processor times are the best of this many, taken in turns
# The speed goals, as shares of aubio's cost and of 44.1 kHz's.
PEER_GOAL, KISSFFT_GOAL, RATE_GOAL = 0.25, 0.5, 2.0


def processor_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def instructions(command, profile="/dev/null"):
    """What callgrind counts the command to execute, every instruction of
    the process (decoding the file and starting up too); its profile is
    written to `profile`."""
    done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}"] + command,
                          check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    line = next(l for l in done.stderr.splitlines() if "refs:" in l)
    return int(line.split("refs:")[1].replace(",", ""))


# Where the instructions go, by the functions' own cost (callgrind's
# self cost): the first part whose pattern matches "file:function".
PARTS = [
    ("the FFT's transforms (PFFFT or kissfft)", r"pffft|xmmintrin\.h|kiss|fft_"),
    ("the detector: the difference function by FFT, its running sums, the dips (detector.c)", r"engine/detector\.c"),
    ("the band's filters (low-pass, notches) and the ring, for every input sample (filterRun)",
     r"engine/tuner\.c:filterRun"),
    ("the ring unrolled into the frame and the per-hop calls (the rest of tuner.c)", r"engine/tuner\.c"),
    ("the strike's level over the frame (note.c)", r"engine/note\.c"),
    ("the partial reader's DFTs (partial.c)", r"engine/partial\.c"),
    ("the rest of the engine (level, hum, candidate, target)", r"engine/"),
    ("zero fills and copies (the C library's memset and memcpy)", r"mem(set|cpy|move)"),
    ("reading the file and mixing it to mono (libsndfile, cli/)", r"libsndfile|cli/"),
    ("the rest (start-up, the loader, the C library)", r""),
]


def profile_shares(profile):
    """The share of the profile's instructions in each of PARTS."""
    done = subprocess.run(["callgrind_annotate", "--auto=no", "--threshold=100", profile], check=True, capture_output=True,
                          text=True)
    total, shares = 0, dict.fromkeys(name for name, _ in PARTS)
    shares = {name: 0 for name in shares}
    for line in done.stdout.splitlines():
        m = re.match(r"^\s*([\d,]+) \([ \d.]+%\)\s+(\S.*)$", line)
        if not m:
            continue
        # The function, and the name of the object it is in (not its path,
        # which names the build).
        count, where = int(m[1].replace(",", "")), re.sub(r"\[(.*/)?([^/\]]*)\]$", r"\2", m[2])
        if where.startswith("PROGRAM TOTALS"):
            total = count
            continue
        shares[next(name for name, pattern in PARTS if re.search(pattern, where))] += count
    return {name: count / total for name, count in shares.items()}


def between(values):
    """The least and the most of the values, once where they agree."""
    low, high = f"{min(values):.2f}", f"{max(values):.2f}"
    return low if low == high else f"{low} to {high}"


def speed(tuners, directory):
    """Processor time (best of RUNS, each program in turn, so that all
    meet the machine's load alike) and callgrind's instruction counts of
    tunepitch-tune --list against aubio's YIN on the same files, and the
    cost of one file at 44.1 and 384 kHz.  `tuners` maps a build's name
    to its tunepitch-tune.  Returns the text and the sentence that sums
    it up (docs/performance.md's), empty without aubio."""
    out = io.StringIO()

    def say(text=""):
        print(text, file=out)

    say("### Speed\n")
    if not audio.have_fluidsynth() or not shutil.which("valgrind") or not shutil.which("sox"):
        say("(fluidsynth with TimGM6mb, valgrind and sox are needed)\n")
        return out.getvalue(), ""
    files = [("piano (TimGM6mb), all 88 notes", audio.render(directory, "piano", list(range(21, 109))))]
    if audio.have_fluidsynth("FluidR3"):
        files += [("piano (FluidR3), all 88 notes", audio.render(directory, "piano", list(range(21, 109)), "FluidR3")),
                  ("nylon guitar (FluidR3), E2 to C6", audio.render(directory, "nylon guitar", list(range(40, 85)),
                                                                   "FluidR3"))]
    # One file at both rates: every fourth piano note, resampled by sox
    # (rendered apart, as a render is named by its instrument, font and rate).
    apart = os.path.join(directory, "rates")
    os.makedirs(apart, exist_ok=True)
    short = audio.render(apart, "piano", list(range(21, 109, 4)))
    rates = {44100: short, 384000: os.path.join(apart, "piano-384000.wav")}
    subprocess.run(["sox", short, "-r", "384000", rates[384000]], check=True)
    peer = shutil.which(PEER[0]) is not None
    jobs = {}
    for what, path in files:
        for name, tuner in tuners.items():
            jobs[(what, name)] = [tuner, "--list", path]
        if peer:
            jobs[(what, "aubio")] = PEER + [path]
    for rate, path in rates.items():
        jobs[(rate, "tunepitch-tune")] = [tuners["tunepitch-tune"], "--list", path]
    progress(f"speed: instructions of {len(jobs)} runs under callgrind")
    # The profiles of the runs at both rates, and of the first file's.
    profiled = {(rate, "tunepitch-tune"): os.path.join(apart, f"callgrind-{rate}.out") for rate in rates}
    for k, name in enumerate(tuners):
        profiled[(files[0][0], name)] = os.path.join(apart, f"callgrind-file-{k}.out")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        counted = dict(zip(jobs, pool.map(instructions, jobs.values(),
                                          [profiled.get(key, "/dev/null") for key in jobs])))
    progress(f"speed: processor time, best of {RUNS}")
    best = dict.fromkeys(jobs, math.inf)
    for _ in range(RUNS):
        for key, command in jobs.items():
            best[key] = min(best[key], processor_seconds(command))

    def seconds_of(path):
        with wave.open(path) as w:
            return w.getnframes() / w.getframerate()

    say(f"`tunepitch-tune --list` against `{' '.join(PEER[:-1])}` (aubio's YIN with the window that reaches A0, "
        f"from `aubio-tools`) on the same 44.1 kHz stereo files: instructions executed (callgrind, the whole "
        f"process) and processor time (best of {RUNS}, the programs in turns in the same run).\n")
    if not peer:
        say(f"({PEER[0]}, from aubio-tools, is not installed: no comparison with it.)\n")
    builds = list(tuners)
    say("| File | Seconds | Program | Instructions | Of aubio's | Processor time | Of aubio's |")
    say("|---|---|---|---|---|---|---|")
    share = {name: [] for name in builds}
    for what, path in files:
        for name in builds + (["aubio"] if peer else []):
            key = (what, name)
            of_i = f"{counted[key] / counted[(what, 'aubio')]:.2f}" if peer else ""
            of_t = f"{best[key] / best[(what, 'aubio')]:.2f}" if peer else ""
            if peer and name != "aubio":
                share[name].append((counted[key] / counted[(what, 'aubio')], best[key] / best[(what, 'aubio')]))
            program = PEER[0] if name == "aubio" else name
            say(f"| {what} | {seconds_of(path):.1f} | {program} | {counted[key] / 1e9:.2f} G | {of_i} | "
                f"{best[key]:.2f} s | {of_t} |")
    say()
    say("The same piano notes (TimGM6mb, every fourth from A0) at two rates, resampled by sox:\n")
    say("| Rate | Seconds | Instructions per second of audio | Of 44.1 kHz's | Processor time per second of audio "
        "| Of 44.1 kHz's |")
    say("|---|---|---|---|---|---|")
    per = {rate: (counted[(rate, "tunepitch-tune")] / seconds_of(path), best[(rate, "tunepitch-tune")] /
                  seconds_of(path)) for rate, path in rates.items()}
    for rate, path in rates.items():
        say(f"| {rate} | {seconds_of(path):.1f} | {per[rate][0] / 1e6:.1f} M | {per[rate][0] / per[44100][0]:.2f} | "
            f"{1e3 * per[rate][1]:.2f} ms | {per[rate][1] / per[44100][1]:.2f} |")
    say()
    say(f"Where `tunepitch-tune`'s instructions go (callgrind's own cost of each function, grouped by part, "
        f"`callgrind_annotate` of the runs above): each build on the {files[0][0]}, as a share of the run and as "
        f"a share of aubio's instructions on the same file, and the every-fourth notes at each rate.\n")
    shares = {key: profile_shares(path) for key, path in profiled.items()}
    aubio = counted.get((files[0][0], "aubio"))
    heads, cells = [], []
    for name in tuners:
        key = (files[0][0], name)
        heads += [f"{name}: of the run"] + ([f"{name}: of aubio's"] if aubio else [])
        cells.append(lambda part, key=key: [f"{100 * shares[key][part]:.1f} %"] + (
            [f"{shares[key][part] * counted[key] / aubio:.3f}"] if aubio else []))
    for rate in rates:
        heads.append(f"{rate} Hz: of the run")
        cells.append(lambda part, key=(rate, "tunepitch-tune"): [f"{100 * shares[key][part]:.1f} %"])
    say("| Part | " + " | ".join(heads) + " |")
    say("|---|" + "---|" * len(heads))
    for part, _ in PARTS:
        say(f"| {part} | " + " | ".join(c for cell in cells for c in cell(part)) + " |")
    say()
    say("| Goal | Measured | Met |")
    say("|---|---|---|")
    goals = [("tunepitch-tune", PEER_GOAL), ("tunepitch-tune (kissfft)", KISSFFT_GOAL)]
    for name, goal in goals:
        if name in share and share[name]:
            worst = max(t for _, t in share[name])
            say(f"| {name}: at most {goal} of aubio's processor time on every file | "
                f"{between([t for _, t in share[name]])} (instructions {between([i for i, _ in share[name]])}) | "
                f"{'met' if worst <= goal else 'missed'} |")
    ratio = max(per[384000][0] / per[44100][0], per[384000][1] / per[44100][1])
    say(f"| 384 kHz at most {RATE_GOAL:.0f} times the cost of 44.1 kHz | {per[384000][0] / per[44100][0]:.2f} times "
        f"the instructions, {per[384000][1] / per[44100][1]:.2f} times the time | "
        f"{'met' if ratio <= RATE_GOAL else 'missed'} |")
    say()
    summary = ""
    if share["tunepitch-tune"]:
        times = [t for _, t in share["tunepitch-tune"]]
        kiss = share.get("tunepitch-tune (kissfft)") or []
        summary = (f"With PFFFT, `tunepitch-tune` takes {between(times)} times aubio's processor time"
                   + (f" (with Debian's kissfft {between([t for _, t in kiss])})" if kiss else "")
                   + f", and at 384 kHz {per[384000][1] / per[44100][1]:.1f} times its time at 44.1 kHz.\n")
    return out.getvalue(), summary


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    only_speed = "--only-speed" in args
    no_speed = "--no-speed" in args
    effects = "--no-effects" not in args
    args = [a for a in args if a not in ("--quick", "--only-speed", "--no-speed", "--no-effects")]
    goals_doc = figures.take_option(args, "--check", __doc__)
    exact_doc = figures.take_option(args, "--exact", __doc__)
    kissfft = figures.take_option(args, "--kissfft", __doc__)
    written = []
    while "--write" in args:
        written.append(figures.take_option(args, "--write", __doc__))
    doc = goals_doc or exact_doc
    fonts = ["TimGM6mb"] if quick else list(audio.FONTS)
    if "--fonts" in args:
        at = args.index("--fonts")
        fonts = args[at + 1].split(",") if at + 1 < len(args) else []
        del args[at:at + 2]
    if len(args) != 1 or not fonts or any(f not in audio.FONTS for f in fonts) or (doc and only_speed) or (
            only_speed and no_speed):
        sys.exit(__doc__)
    missing = [f for f in fonts if not audio.have_fluidsynth(f)]
    if doc and missing:
        print(f"needed for {', '.join(missing)}: {', '.join(audio.PACKAGES[f] for f in missing)} "
              "(and fluidsynth): skipped")
        sys.exit(77)
    tables = io.StringIO()
    speeds = summary = ""
    with tempfile.TemporaryDirectory() as directory:
        if not only_speed:
            with contextlib.redirect_stdout(tables):
                pure_tones(args[0], directory, quick)
                low_rates(args[0], directory, quick)
                edge_tones(args[0], directory)
                quiet_and_missing(args[0], directory)
                not_a_note(args[0], directory)
                noisy_tones(args[0], directory)
                hum_under_notes(args[0], directory)
                room_hum(args[0], directory)
                real_notes(args[0], directory, fonts, effects)
                piano_partials(args[0], directory, fonts)
                goals()
            sys.stdout.write(tables.getvalue())
        if not doc and not no_speed:
            tuners = {"tunepitch-tune": args[0]}
            if kissfft:
                tuners["tunepitch-tune (kissfft)"] = kissfft
            speeds, summary = speed(tuners, directory)
            sys.stdout.write(speeds + summary)
    if goals_doc:
        figures.check_goals(goals_doc, tables.getvalue())
    if exact_doc:
        figures.check_rows(exact_doc, tables.getvalue())
    for path in written:
        # Each document's sections between the markers it has.
        if not only_speed:
            figures.write_between(path, "tuner_bench.py", tables.getvalue(), required=False)
        if not no_speed:
            figures.write_between(path, "tuner_bench.py speed", speeds, required=False)
            figures.write_between(path, "tuner_bench.py speed summary", summary, required=False)


if __name__ == "__main__":
    main()
