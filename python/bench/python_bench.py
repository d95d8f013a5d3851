#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tunepitch.track scored with mir_eval.melody beside aubio's Python
module, as docs/python.md's table.

    python/bench/python_bench.py [--tune TUNEPITCH-TUNE] [--quick] [--fonts A,B] [--misses] [--write DOC]

Renders the sets of engine/bench/tuner_bench.py with its renderer
(tests/support/audio.py): pure tones from A0 to C8, and every note of each
instrument's range from each General MIDI sound font.  On each set, runs
tunepitch.track and aubio's yinfast and yinfft (the same float32 audio,
the same hop; windows of 8 and 16 hops) and scores them against the notes
played with mir_eval.melody: raw pitch and chroma accuracy, voicing recall
and false alarm; the time is the best of three runs over the set.  With
--tune, checks that tunepitch.notes lists what `tunepitch-tune --list
--json` lists on every file.  Prints the table and the goals; --write
puts both into DOC between its markers.  --misses prints where track
misses voiced frames: near onsets (its latency), in low notes.  Needs the package on PYTHONPATH
(or installed), numpy, soundfile, aubio and mir_eval."""
import argparse
import json
import os
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
import audio  # noqa: E402  tests/support
import aubio  # noqa: E402
import mir_eval  # noqa: E402
import soundfile  # noqa: E402
import tunepitch  # noqa: E402

BEGIN, END = "<!-- bench: made by python/bench/python_bench.py -->", "<!-- end of bench -->"
PEERS = [("yinfast", 8), ("yinfast", 16), ("yinfft", 8), ("yinfft", 16)]


def progress(text):
    print(text, file=sys.stderr, flush=True)


def played(notes, seconds, times, cents=0.0):
    """The reference at `times`: each note's pitch from its onset to its end, else 0."""
    ref = np.zeros(len(times))
    for i, note in enumerate(notes):
        ref[(times >= audio.onset(i)) & (times < audio.onset(i) + seconds)] = audio.hz_of(note, cents)
    return ref


def aubio_track(y, rate, method, window, hop):
    """aubio's pitch on every hop, at the end of the audio it has read, with
    its own defaults (its silence gate, its tolerance): 0 is no pitch."""
    p = aubio.pitch(method, window * hop, hop, rate)
    p.set_unit("Hz")
    n = len(y) // hop
    out = np.empty(n)
    for i in range(n):
        out[i] = p(y[i * hop:(i + 1) * hop])[0]
    return (np.arange(n) + 1) * hop / rate, out


def best_of_three(run):
    best, result = float("inf"), None
    for _ in range(3):
        start = time.perf_counter()
        result = run()
        best = min(best, time.perf_counter() - start)
    return best, result


def score(pieces, estimate):
    """mir_eval's scores over the pieces of a set, their frames pooled:
    each piece's reference on its own frames, the estimate resampled to them."""
    ref_v, ref_c, est_v, est_c = [], [], [], []
    for (ref_time, ref_freq), (est_time, est_freq) in zip(pieces, estimate):
        rv, rc, ev, ec = mir_eval.melody.to_cent_voicing(ref_time, ref_freq, est_time, est_freq)
        ref_v.append(rv), ref_c.append(rc), est_v.append(ev), est_c.append(ec)
    rv, rc, ev, ec = map(np.concatenate, (ref_v, ref_c, est_v, est_c))
    recall, false_alarm = mir_eval.melody.voicing_measures(rv, ev)
    return {"rpa": mir_eval.melody.raw_pitch_accuracy(rv, rc, ev, ec),
            "rca": mir_eval.melody.raw_chroma_accuracy(rv, rc, ev, ec), "recall": recall, "fa": false_alarm}


# The span after an onset in which --misses counts a missed frame as the
# onset's latency.
ONSET_SPAN = 0.1


def misses(name, tracks, mono):
    """Where tunepitch.track misses the voiced frames of a set (unvoiced, or
    over 50 cents off, as raw pitch accuracy counts them): how many lie in
    their note's first ONSET_SPAN, and how many in notes below E2."""
    voiced = missed = early = low = unvoiced = 0
    for t, (_, _, notes) in zip(tracks, mono):
        ref = played(notes, audio.NOTE_SECONDS, t.times)
        on = ref > 0
        index = np.floor((t.times - audio.GAP_SECONDS) / (audio.NOTE_SECONDS + audio.GAP_SECONDS)).astype(int)
        since = t.times - np.array([audio.onset(i) for i in index])
        off = np.abs(1200 * np.log2(np.where(t.hz > 0, t.hz, 1.0) / np.where(on, ref, 1.0))) >= 50
        wrong = on & ((t.hz <= 0) | off)
        voiced += on.sum()
        missed += wrong.sum()
        unvoiced += (wrong & (t.hz <= 0)).sum()
        early += (wrong & (since < ONSET_SPAN)).sum()
        low += (wrong & (np.array(notes)[np.clip(index, 0, len(notes) - 1)] < 40)).sum()
    share = (lambda n: 100 * n / missed) if missed else (lambda n: 0.0)
    return (f"- {name}: tunepitch.track misses {missed} of {voiced} voiced frames ({100 * missed / voiced:.2f} %): "
            f"{share(unvoiced):.1f} % of them unvoiced, {share(early):.1f} % within {1000 * ONSET_SPAN:.0f} ms of "
            f"their note's onset, {share(low):.1f} % in notes below E2")


def listed_by_command(tune, path):
    code, rows, err = audio.tune(tune, "--json", path)
    if code != 0:
        sys.exit(f"{path}: {err}")
    return [json.loads(" ".join(r)) for r in rows]


def same_as_command(tune, path):
    mine = [{"time": float(f"{n.time:.3f}"), "name": n.name, "midi": n.midi, "hz": float(f"{n.hz:.3f}"),
             "cents": float(f"{n.cents:.2f}"), "level": float(f"{n.level:.1f}")} for n in tunepitch.notes(path)]
    return mine == listed_by_command(tune, path)


def sets(directory, fonts, quick):
    """(set name, [(path, notes played)]) as engine/bench/tuner_bench.py plays them."""
    notes = list(range(21, 109, 5 if quick else 1))
    path = os.path.join(directory, "tones.wav")
    audio.write_float_wav(path, audio.tone([audio.hz_of(n) for n in notes], 1.0, 44100, -6.0), 44100)
    yield "pure tones, A0 to C8", [(path, notes)]
    for font in fonts:
        if not audio.have_fluidsynth(font):
            progress(f"{font}: not installed ({audio.PACKAGES[font]})")
            continue
        files = []
        for instrument, (_, low, high) in audio.INSTRUMENTS.items():
            if font == "freepats" and instrument == "choir":
                continue
            progress(f"rendering {font} {instrument}")
            played_notes = list(range(low, high + 1, 6 if quick else 1))
            files.append((audio.render(directory, instrument, played_notes, font), played_notes))
        yield f"{font}, {len(files)} instruments", files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tune", help="tunepitch-tune, to check notes() against its --list")
    parser.add_argument("--quick", action="store_true", help="fewer notes, one sound font")
    parser.add_argument("--fonts", default=None, help="sound fonts, comma-separated")
    parser.add_argument("--write", metavar="DOC", help="put the table into DOC between its markers")
    parser.add_argument("--misses", action="store_true",
                        help="where tunepitch.track misses voiced frames (on standard error, not written)")
    args = parser.parse_args()
    fonts = args.fonts.split(",") if args.fonts else ["TimGM6mb"] if args.quick else list(audio.FONTS)

    lines = ["| Set | Method | Audio | Raw pitch accuracy | Raw chroma accuracy | Voicing recall | "
             "Voicing false alarm | Time | Faster than real time |", "|---|---|---|---|---|---|---|---|---|"]
    goals, notes_checked, notes_same = [], 0, 0
    with tempfile.TemporaryDirectory() as directory:
        for name, files in sets(directory, fonts, args.quick):
            progress(f"scoring {name}")
            loaded = [(soundfile.read(path, dtype="float32", always_2d=True), notes) for path, notes in files]
            # Mono as tunepitch-tune mixes a file: the float mean of its channels.
            mono = [(np.ascontiguousarray(y.sum(axis=1, dtype=np.float32) / np.float32(y.shape[1])), rate, notes)
                    for (y, rate), notes in loaded]
            seconds = sum(len(y) / rate for y, rate, _ in mono)
            results = {}
            elapsed, tracks = best_of_three(lambda: [tunepitch.track(y, rate) for y, rate, _ in mono])
            pieces = [(t.times, played(notes, audio.NOTE_SECONDS, t.times)) for t, (_, _, notes) in zip(tracks, mono)]
            results["tunepitch.track"] = (score(pieces, [(t.times, t.hz) for t in tracks]), elapsed)
            if args.misses:
                progress(misses(name, tracks, mono))
            hop = tracks[0].hop
            for method, window in PEERS:
                elapsed, estimates = best_of_three(
                    lambda: [aubio_track(y, rate, method, window, hop) for y, rate, _ in mono])
                results[f"aubio {method}, {window} hops"] = (score(pieces, estimates), elapsed)
            for method, (s, elapsed) in results.items():
                lines.append(f"| {name} | {method} | {seconds:.0f} s | {100 * s['rpa']:.2f} % | {100 * s['rca']:.2f} % | "
                             f"{100 * s['recall']:.2f} % | {100 * s['fa']:.2f} % | {elapsed:.2f} s | "
                             f"{seconds / elapsed:.0f} x |")
            ours, _ = results["tunepitch.track"]
            peers = {k: v for k, v in results.items() if k != "tunepitch.track"}
            best_rpa = max(v[0]["rpa"] for v in peers.values())
            least_fa = min(v[0]["fa"] for v in peers.values())
            fastest = min(v[1] for v in peers.values())
            ratio = results["tunepitch.track"][1] / fastest
            goals.append(f"- {name}: raw pitch accuracy {100 * ours['rpa']:.2f} % (goal 99 %: "
                         f"{'met' if ours['rpa'] >= 0.99 else 'missed'}; aubio's best {100 * best_rpa:.2f} %: "
                         f"{'met' if ours['rpa'] >= best_rpa else 'missed'}); voicing false alarm "
                         f"{100 * ours['fa']:.2f} % (aubio's least {100 * least_fa:.2f} %: "
                         f"{'met' if ours['fa'] < least_fa else 'missed'}); time {ratio:.2f} of aubio's fastest "
                         f"(goal at most 0.5: {'met' if ratio <= 0.5 else 'missed'})")
            if args.tune:
                for path, _ in files:
                    notes_checked += 1
                    notes_same += same_as_command(args.tune, path)
    if args.tune:
        goals.append(f"- `tunepitch.notes` lists what `tunepitch-tune --list` lists on {notes_same} of "
                     f"{notes_checked} files ({'met' if notes_same == notes_checked else 'missed'})")
    goals.insert(0, "")
    goals.insert(1, "Goals" + (" (--quick: fewer notes, one sound font)" if args.quick else "") + ":")
    goals.insert(2, "")
    text = "\n".join(lines + goals)
    print(text)
    if args.write:
        with open(args.write) as f:
            doc = f.read()
        start, end = doc.index(BEGIN) + len(BEGIN), doc.index(END)
        with open(args.write, "w") as f:
            f.write(doc[:start] + "\n" + text + "\n" + doc[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
