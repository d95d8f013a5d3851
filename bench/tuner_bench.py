#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The tuner's accuracy, latency and speed, as the tables of docs/tuner.md.

    bench/tuner_bench.py TUNEPITCH-TUNE [--quick] [--check DOC]

Renders pure tones, harmonic tones without a fundamental, quiet notes and
every note of each instrument's range from two General MIDI sound fonts
(fluidsynth, dry), runs tunepitch-tune --trace on each, and judges what it
shows against what was played.  --quick plays one sound font and fewer
tones.  --check fails unless DOC shows every row of the accuracy tables
as measured (the speed, a time, is for reading only); it exits 77 without
fluidsynth and both sound fonts."""
import array
import contextlib
import io
import math
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "tests"))
import audio  # noqa: E402
import figures  # noqa: E402

STABLE_AFTER = 0.1  # seconds after an onset from which a tone must read within 0.1 cent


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
                path = os.path.join(directory, "tones.wav")
                audio.write_float_wav(path, audio.tone([audio.hz_of(n, cents) for n in notes], 1.0, rate, peak), rate)
                results, silent = judge(trace(tuner, path), notes, 1.0, cents)
                worst = max(results, key=lambda r: r["error"])
                print(f"| {rate} | {cents:+.0f} c | {peak:.0f} dBFS | {len(notes)} | "
                      f"{sum(r['right'] for r in results)} | {worst['error']:.2f} c ({audio.name_of(worst['note'])}) | "
                      f"{ms(r['latency'] for r in results if r['note'] >= 40)} ms | "
                      f"{ms(r['latency'] for r in results if r['note'] < 40).split(' / ')[-1]} ms | "
                      f"{ms(r['end'] for r in results)} ms |")
    print()


def real_notes(tuner, directory, quick):
    print("### Real notes\n")
    print("Every note of each instrument's usual range from the recorded samples of a General MIDI sound font, "
          "played by fluidsynth without chorus or reverb, 1 s each after 0.8 s of silence.\n")
    print("| Sound font | Instrument (GM program) | Range | Notes | Named right | Wrong names shown | "
          "Names in silence | Latency from E2, median / worst |")
    print("|---|---|---|---|---|---|---|---|")
    totals = {}
    for font in ("TimGM6mb",) if quick else ("TimGM6mb", "FluidR3"):
        if not audio.have_fluidsynth(font):
            print(f"| {font} | (not installed) | | | | | | |")
            continue
        for instrument, (program, low, high) in audio.INSTRUMENTS.items():
            notes = list(range(low, high + 1))
            results, silent = judge(trace(tuner, audio.render(directory, instrument, notes, font)), notes, 1.0)
            right = sum(r["right"] for r in results)
            wrong = " ".join(f"{audio.name_of(r['note'])}:{'/'.join(r['wrong']) or 'none'}"
                             for r in results if not r["right"])
            t = totals.setdefault(font, [0, 0])
            t[0] += len(notes)
            t[1] += right
            print(f"| {font} | {instrument} ({program}) | {audio.name_of(low)} to {audio.name_of(high)} | "
                  f"{len(notes)} | {right} | {wrong or 'none'} | {len(silent)} | "
                  f"{ms(r['latency'] for r in results if r['note'] >= 40)} ms |")
    for font, (n, right) in totals.items():
        print(f"| {font} | all | | {n} | {right} ({100.0 * right / n:.1f} %) | | | |")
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


def speed(tuner, directory):
    print("### Speed\n")
    if not audio.have_fluidsynth():
        print("(fluidsynth and TimGM6mb are needed)\n")
        return
    path = audio.render(directory, "piano", list(range(21, 109)))
    with wave.open(path) as w:
        seconds = w.getnframes() / w.getframerate()
    best = math.inf
    for _ in range(3):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([tuner, "--list", path], check=True, stdout=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        best = min(best, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    print(f"{seconds:.1f} s of piano (all 88 notes, 44.1 kHz stereo) take {best:.2f} s of processor time with "
          f"--list, best of three: {seconds / best:.0f} times faster than real time, or "
          f"{100 * best / seconds:.2f} % of one core while listening in real time.\n")


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    args = [a for a in args if a != "--quick"]
    doc = figures.take_check_option(args, __doc__)
    written = figures.take_write_option(args, __doc__)
    if len(args) != 1:
        sys.exit(__doc__)
    if doc and not all(audio.have_fluidsynth(font) for font in audio.FONTS):
        print("fluidsynth and both sound fonts (timgm6mb-soundfont, fluid-soundfont-gm) are needed: skipped")
        sys.exit(77)
    tables = io.StringIO()
    with tempfile.TemporaryDirectory() as directory:
        with contextlib.redirect_stdout(tables):
            pure_tones(args[0], directory, quick)
            quiet_and_missing(args[0], directory)
            real_notes(args[0], directory, quick)
        sys.stdout.write(tables.getvalue())
        speed(args[0], directory)
    if doc:
        figures.check_rows(doc, tables.getvalue())
    if written:
        figures.write_between(written, "tuner_bench.py", tables.getvalue())


if __name__ == "__main__":
    main()
