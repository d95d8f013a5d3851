#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The LV2 plugin in the reference host library (plugin/tests/lv2_host.c).
Synthetic tones, which need nothing else, check the controls (reference,
its clamping, mute, transposition; an instrument's strings, with a capo, a
chosen target note, a temperament in a key, the in-tune mark and its
range), the engine's rates, the units, and
that every output stays in the range the description declares, also at
amplitude 2, 1e30 and NaN.  Rendered instrument notes (fluidsynth and a
sound font; those rows are skipped without them) in blocks of many
lengths must give the notes tunepitch-tune lists, note for note.  Strum
mode (numpy makes the strum; those rows are skipped without it): a strum
of stretched plucks, some strings detuned, read on every string's
outputs within 1 cent, the string not played as not heard, and a string
alone after it switching "all strings" off, under each mode.  No
allocation inside run() anywhere.

    plugin_test.py LV2_HOST TUNEPITCH-TUNE     (LV2_PATH names the bundle's folder)
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import audio  # tests/support, on PYTHONPATH
import strum_sound

UNITS = "http://lv2plug.in/ns/extensions/units#"


class Run:
    """One pass of a file through the plugin: the notes reported (onset,
    MIDI note, median Hz), and each output's lowest and highest value
    beside its declared range."""

    def __init__(self, program, path, block, a4=440.0, mute=0, transpose=0, **settings):
        result = subprocess.run([program, path, str(block), str(a4), str(mute), str(transpose)]
                                + [f"{k}={v}" for k, v in settings.items()], capture_output=True, text=True)
        self.code, self.err = result.returncode, result.stderr
        self.lines = result.stdout.splitlines()
        fields = [line.split() for line in self.lines]
        self.notes = [f for f in fields if f and f[0][0].isdigit()]
        self.units = {f[1]: f[3] for f in fields if f and f[0] == "port"}
        self.ranges = {f[1]: [float(x) for x in f[2:]] for f in fields if f and f[0] == "range"}
        # The strum outputs after each block that changed them: (seconds, {symbol: value}).
        self.strums = [(float(f[1]), {k: float(v) for k, v in (x.split("=") for x in f[2:])})
                       for f in fields if f and f[0] == "strum"]

    def midi(self):
        return [n[1] for n in self.notes]

    def readings(self):
        """Each note's (MIDI note, string, target Hz, cents, ever in tune)."""
        return [(n[1], int(n[4]), float(n[6]), float(n[8]), n[10] == "1") for n in self.notes]

    def healthy(self):
        return self.code == 0 and "passthrough ok" in self.lines and "allocations in run 0" in self.lines

    def outside(self):
        """The outputs that left their declared range (NaN counts)."""
        return {s: r for s, r in self.ranges.items() if not (r[2] <= r[0] and r[1] <= r[3])}


def strum_rows(program, directory, check, in_range):
    """The strum of strum_sound.py: from 0.5 s after the strum to its end
    each string played reads within 1 c of its fundamental partial and D3
    not heard; "all strings" is on through the strum and, in auto, off
    once D3 sounds alone."""
    path = os.path.join(directory, "strum.wav")
    if not strum_sound.write(path):
        print("skipped: the strum rows need numpy (Debian: python3-numpy)")
        return
    at, detunes, stretch = strum_sound.AT, strum_sound.DETUNES, strum_sound.STRETCH
    # (strum port, "all strings" through the strum, then with D3 alone).
    for mode, name, during, after in ((1, "auto", 1, 0), (2, "one string", 0, 0), (3, "all strings", 1, 1)):
        run = Run(program, path, 256, strum=mode)
        in_range(f"strum {name}", run)
        reading = [v for t, v in run.strums if at + 0.5 <= t < strum_sound.STRUM_ENDS]
        off = {s: max((abs(v[f"cents_{s}"] - c - stretch) for v in reading), default=math.inf)
               for s, c in detunes.items() if c is not None}
        check(f"strum {name}: every string played within 1 c of its detune from 0.5 s after the strum",
              reading and all(all(v[f"heard_{s}"] == 1 for s, c in detunes.items() if c is not None) for v in reading)
              and all(e < 1.0 for e in off.values()), f"worst {off}")
        check(f"strum {name}: D3, not played, not heard; no string 7 on a guitar; the guitar's tuning read",
              reading and all(v["heard_4"] == 0 and v["cents_4"] == 0 and v["heard_7"] == 0
                              and v["strum_tuning"] == 1 for v in reading), reading[:1])
        late = [v for t, v in run.strums if t >= strum_sound.STRUM_ENDS + 0.8]
        check(f"strum {name}: all strings {'on' if during else 'off'} through the strum, "
              f"{'on' if after else 'off'} with D3 alone, which reads heard",
              reading and late and all(v["show_all"] == during for v in reading)
              and late[-1]["show_all"] == after and late[-1]["heard_4"] == 1 and late[-1]["heard_6"] == 0,
              f"{reading[-1:]} {late[-1:]}")
    # The instrument's tuning, not the guitar's: a bass (the table's 11th) has four strings.
    run = Run(program, path, 256, strum=1, instrument=11)
    in_range("strum over a bass", run)
    check("strum over a bass: its tuning read, no string 5", run.strums and all(
        v["strum_tuning"] == 11 and v["heard_5"] == 0 for _, v in run.strums), run.strums[-1:])
    run = Run(program, path, 256)
    check("strum off (the default): every strum output 0", run.strums and all(
        all(x == 0 for x in v.values()) for _, v in run.strums), run.strums[-1:])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, tuner = sys.argv[1:]
    failures = []

    def check(what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            failures.append(what)

    def in_range(what, run):
        # Every control output of the description is watched.
        outputs = 7 + 2 + 2 * sum(1 for s in run.units if s.startswith("heard_"))
        check(f"{what}: every output in its declared range, no allocation in run()",
              run.healthy() and len(run.ranges) == outputs and not run.outside(),
              f"{run.outside()} {run.lines[-7:]} {run.err}")

    with tempfile.TemporaryDirectory() as directory:
        def wav(name, samples, rate=48000):
            path = os.path.join(directory, name)
            audio.write_float_wav(path, samples, rate)
            return path

        # Units on every control but the toggle, and the names hosts show.
        run = Run(program, wav("a4.wav", audio.tone([440.0], 1.0, 48000, -6)), 256)
        expected = {"a4": "hz", "transpose": "semitone12TET", "frequency": "hz", "note": "midiNote",
                    "cents": "cent", "level": "db", "in_tune_cents": "cent", "target": "hz", "mute": None,
                    "flats": None, "instrument": None, "temperament": None, "key": None, "string": None,
                    "in_tune": None, "capo": "semitone12TET", "target_note": "midiNote"}
        got = {s: run.units.get(s) for s in expected}
        check("every control has its unit", got == {s: (UNITS + u if u else "none") for s, u in expected.items()}, got)

        # What lilv's lv2info shows of the description (it lists no units).
        if shutil.which("lv2info"):
            info = subprocess.run(["lv2info", "urn:tunepitch:tuner"], capture_output=True, text=True).stdout
            ports = re.split(r"\n\tPort \d+:\n", info)[1:]
            check("lv2info: every port named, the author and the note names",
                  len(ports) == len(run.units) and all(re.search(r"\t\tName:\s+\S", p) for p in ports) and "Author:            tunepitch maintainers" in info
                  and '-1 = "none"' in info and '69 = "A4"' in info and '61 = "C#4"' in info, info[:400])
            check("lv2info: instrument, temperament and key name every choice",
                  '1 = "guitar, standard"' in info and '22 = "banjo, open-g"' in info and '0 = "none (any note)"' in info
                  and '7 = "young"' in info and '3 = "meantone"' in info and '10 = "A#"' in info, info[-2000:])
            presets = re.search(r"\tPresets: \n((?:\t {9}.*\n)*)", info)
            presets = sorted(line.strip() for line in presets.group(1).splitlines()) if presets else []
            check("lv2info: the maintainer's homepage, A4's scale points and the presets",
                  "Author Homepage:   urn:tunepitch" in info and '415.0 = "415 (baroque)"' in info
                  and '442.0 = "442 (orchestras)"' in info and len(presets) == 14
                  and "A4 415 Hz (baroque)" in presets and "B-flat instrument (transpose 2)" in presets
                  and "Baritone saxophone (transpose 21)" in presets, presets)
        else:
            print("skipped: lv2info (lilv-utils) is missing")

        # The controls: (what, tone Hz, a4, mute, transpose, MIDI notes expected).
        rows = [("a4 442: 442 Hz + 10 cents is A4", 442.0 * 2 ** (10 / 1200), 442.0, 0, 0, ["69"]),
                ("a4 1000 is clamped to the top of the range: 466 Hz is A4, not A#4", 466.0, 1000.0, 0, 0, ["69"]),
                ("a4 100 is clamped to the bottom: 415 Hz is A4", 415.0, 100.0, 0, 0, ["69"]),
                ("a4 NaN keeps 440: 466.16 Hz is A#4", 466.16, "nan", 0, 0, ["70"]),
                ("transpose 2 reads a concert B-flat as C", audio.hz_of(58), 440.0, 0, 2, ["60"]),
                ("transpose -12 reads a written octave down", audio.hz_of(58), 440.0, 0, -12, ["46"]),
                ("transpose 99 is clamped to 24", audio.hz_of(58), 440.0, 0, 99, ["82"]),
                ("transpose -24 reads two written octaves down", audio.hz_of(58), 440.0, 0, -24, ["34"]),
                ("mute 1 silences the output and keeps tuning", 440.0, 440.0, 1, 0, ["69"]),
                ("mute 0.3 mutes too (a toggle is on above 0)", 440.0, 440.0, 0.3, 0, ["69"]),
                ("mute NaN is off: the audio passes", 440.0, 440.0, "nan", 0, ["69"])]
        for what, hz, a4, mute, transpose, notes in rows:
            run = Run(program, wav("tone.wav", audio.tone([hz], 1.0, 48000, -6)), 256, a4, mute, transpose)
            check(what, run.healthy() and run.midi() == notes, f"{run.notes} {run.lines[-7:]} {run.err}")

        # What the cents are against: (what, tone Hz, settings, each
        # note's (MIDI, string, target Hz, cents to 0.3, ever in tune)).
        # Just major from C puts B-flat at 9/5, 33.24 c above equal with A
        # kept at 440; from A, C-sharp at 5/4, 13.69 c below.
        e4, flat = audio.hz_of(64), 2 ** (-80 / 1200)
        rows = [("guitar: a high E 80 c flat is string 1 at -80, not D#4", e4 * flat, {"instrument": 1},
                 [("63", 1, 329.63, -80.0, False)]),
                ("guitar: A2 10 c sharp is string 5", 110.0 * 2 ** (10 / 1200), {"instrument": 1},
                 [("45", 5, 110.0, 10.0, False)]),
                ("instrument 99 is clamped to the table's last, the banjo: its D4 is string 1",
                 audio.hz_of(62), {"instrument": 99}, [("62", 1, 293.66, 0.0, True)]),
                ("just in C: an equal B-flat reads -33.24 c", audio.hz_of(70), {"temperament": 1},
                 [("70", 0, audio.hz_of(70) * 2 ** (33.24 / 1200), -33.24, False)]),
                ("just in A: an equal C#5 reads +13.69 c", audio.hz_of(73), {"temperament": 1, "key": 9},
                 [("73", 0, audio.hz_of(73) * 2 ** (-13.69 / 1200), 13.69, False)]),
                ("A4 on pitch is marked in tune", 440.0, {}, [("69", 0, 440.0, 0.0, True)]),
                ("A4 3 c sharp is not, within the default 1 c", 440.0 * 2 ** (3 / 1200), {},
                 [("69", 0, 440.0, 3.0, False)]),
                ("A4 3 c sharp is, within in_tune_cents 5", 440.0 * 2 ** (3 / 1200), {"in_tune_cents": 5},
                 [("69", 0, 440.0, 3.0, True)]),
                ("guitar with capo 2: F#2 on pitch is string 6, in tune", audio.hz_of(42), {"instrument": 1, "capo": 2},
                 [("42", 6, audio.hz_of(42), 0.0, True)]),
                ("target_note A4: A#4 reads +100 c against it", audio.hz_of(70), {"target_note": 69},
                 [("70", 0, 440.0, 100.0, False)]),
                # A written B4 at transpose 2 is a concert A4; the target wins over the guitar's strings.
                ("target_note B4 at transpose 2, over a guitar: A4 30 c flat reads -30 c against A4",
                 440.0 * 2 ** (-30 / 1200), {"target_note": 71, "transpose": 2, "instrument": 1},
                 [("71", 0, 440.0, -30.0, False)])]
        for what, hz, settings, expected in rows:
            run = Run(program, wav("tone.wav", audio.tone([hz], 1.0, 48000, -6)), 256, **settings)
            got = run.readings()
            same = len(got) == len(expected) and all(
                g[:2] == e[:2] and abs(g[2] - e[2]) < 0.01 and abs(g[3] - e[3]) < 0.3 and g[4] == e[4]
                for g, e in zip(got, expected))
            check(f"{what}; outputs in range, no allocation in run()", run.healthy() and same and not run.outside(),
                  f"{got} {run.outside()} {run.lines[-9:]} {run.err}")

        # Beyond full scale and broken input; the level is documented as 0
        # dB at and above full scale and after a NaN or an infinity.
        loud = audio.tone([110.0, 880.0], 1.0, 48000, 20 * math.log10(2))
        huge = [s * 1e30 for s in loud]
        broken = list(audio.tone([440.0], 1.0, 48000, -6))
        broken[len(broken) // 2:len(broken) // 2 + 100] = [math.nan] * 100
        broken[len(broken) // 2 + 1000] = math.inf
        for name, samples, notes in (("amplitude 2", loud, ["45", "81"]), ("amplitude 1e30", huge, None),
                                     ("NaN and infinity in a tone", broken, None)):
            run = Run(program, wav("loud.wav", samples), 256)
            in_range(name, run)
            check(f"{name}: the level reaches 0 dB", run.ranges.get("level", [0, 0])[1] == 0.0, run.ranges)
            if notes:
                check(f"{name}: the notes", run.midi() == notes, run.notes)

        # The level is the input's as it arrives, a DC offset included:
        # (what, samples, highest level, to 0.05 dB).
        second = 48000
        rows = [("digital silence", [0.0] * second, -120.0), ("DC 0.5", [0.5] * second, 20 * math.log10(0.5)),
                ("DC -1e30", [-1e30] * second, 0.0), ("a sine of amplitude 0.5", audio.tone([440.0], 1.0, 48000,
                 20 * math.log10(0.5)), 20 * math.log10(0.5 / math.sqrt(2)))]
        for name, samples, level in rows:
            run = Run(program, wav("level.wav", samples), 256)
            high = run.ranges.get("level", [0, math.nan])[1]
            check(f"{name}: the level reads {level:.2f} dB", run.healthy() and abs(high - level) < 0.05,
                  f"{run.ranges} {run.err}")

        strum_rows(program, directory, check, in_range)

        # The engine's rates, lowest and highest.
        for rate in (8000, 96000, 384000):
            run = Run(program, wav(f"{rate}.wav", audio.tone([audio.hz_of(43), audio.hz_of(69)], 0.6, rate, -6), rate),
                      512)
            check(f"{rate} Hz: G2 A4", run.healthy() and run.midi() == ["43", "69"], f"{run.notes} {run.err}")
            in_range(f"{rate} Hz", run)

        if not audio.have_fluidsynth():
            print("skipped: the rendered notes need fluidsynth and the sound font (Debian: fluidsynth, timgm6mb-soundfont)")
            sys.exit(1 if failures else 0)
        rows = [("piano", [21, 60, 105]), ("nylon guitar", [40, 62, 81]), ("violin", [55, 77, 98]),
                ("cello", [36, 56, 74]), ("trumpet", [54, 68, 80])]
        for instrument, notes in rows:
            path = audio.render(directory, instrument, notes)
            _, listed, _ = audio.tune(tuner, "--list", path)
            for block in (1, 64, 256, 1024, 333, 0):
                run = Run(program, path, block)
                # The median Hz too, where the blocks sample the display
                # often enough for a median (a long block shows one
                # analysis in many).
                same = run.midi() == [l[2] for l in listed] and (block == 0 or block > 256 or all(
                    abs(1200 * math.log2(float(g[2]) / float(l[3]))) < 1 for g, l in zip(run.notes, listed)))
                check(f"{instrument} in blocks of {block or 'varying length'}: the notes tunepitch-tune lists",
                      same and run.healthy() and not run.outside(), f"{run.notes} vs {listed} {run.lines[-7:]} {run.err}")
        for rate in (48000, 96000):
            run = Run(program, audio.render(directory, "cello", [43, 62], rate=rate), 512)
            check(f"{rate} Hz rendered: G2 D4", run.healthy() and run.midi() == ["43", "62"] and not run.outside(),
                  f"{run.notes} {run.err}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
