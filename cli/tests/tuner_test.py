#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests tunepitch-tune as a musician and a script meet it, in four groups:

    tuner_test.py notes TUNER          notes of a General MIDI sound font played by fluidsynth
                                       must list exactly the notes played (77 without fluidsynth)
    tuner_test.py input TUNER          synthetic tones, --trace, --json, a pipe, a terminal, and
                                       every bad input and failed write (needs nothing more)
    tuner_test.py devices TUNER        --list-devices, --device, --channel and --tone against a
                                       private PulseAudio's null sinks (77 without PulseAudio)
    tuner_test.py install TUNER BUILD VERSION CMAKE   --version, the man page and the completion of an
                                       installed tree
"""
import json
import math
import os
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

import audio  # tests/support, on PYTHONPATH
import jack

HERE = os.path.dirname(os.path.abspath(__file__))

SKIP = 77


def engine_ranges():
    """The ranges the engine's header states, which the tuner must offer."""
    with open(os.path.join(HERE, "..", "..", "engine", "tunepitch_tuner.h")) as f:
        return {m[0]: float(m[1]) for m in re.findall(r"#define TUNEPITCH_TUNER_(\w+) \(?(-?[\d.]+)\)?", f.read())}


def names_listed(lines):
    return [fields[1] for fields in lines]


def sine16(notes, rate=44100, seconds=1.0, peak=12000):
    """16-bit samples of each frequency for `seconds` after a gap, as
    audio.tone lays them out."""
    out = []
    for hz in notes:
        out += [0] * int(audio.GAP_SECONDS * rate)
        out += [int(peak * math.sin(2 * math.pi * hz * n / rate)) for n in range(int(seconds * rate))]
    return out + [0] * int(audio.GAP_SECONDS * rate)


def write_wav16(path, samples, rate=44100, channels=1):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack(f"<{len(samples)}h", *samples))


def extended(rate):
    """An AIFF's 80-bit sample rate."""
    exponent = int(math.log2(rate))
    return struct.pack(">HQ", 16383 + exponent, int(rate) << (63 - exponent))


def write_container(path, kind, samples, rate=44100):
    """Mono 16-bit PCM as AIFF, AU, Wave64 or RF64, each with the audio's
    length in its header (RF64's in its ds64 chunk, the 32-bit sizes all
    ones)."""
    be, le = struct.pack(f">{len(samples)}h", *samples), struct.pack(f"<{len(samples)}h", *samples)
    if kind == "rf64":
        fmt = struct.pack("<HHIIHH", 1, 1, rate, 2 * rate, 2, 16)
        after_ds64 = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 0xFFFFFFFF) + le
        riff_size = 4 + 8 + 28 + len(after_ds64)
        ds64 = struct.pack("<QQQI", riff_size, len(le), len(samples), 0)
        data = b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"ds64" + struct.pack("<I", len(ds64)) + ds64
        data += after_ds64
    elif kind == "aiff":
        comm = struct.pack(">hIh", 1, len(samples), 16) + extended(rate)
        body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm
        body += b"SSND" + struct.pack(">III", 8 + len(be), 0, 0) + be
        data = b"FORM" + struct.pack(">I", len(body)) + body
    elif kind == "au":
        data = b".snd" + struct.pack(">IIIII", 24, len(be), 3, rate, 1) + be
    else:
        guid = bytes.fromhex("F3ACD3118CD100C04F8EDB8A")
        fmt = struct.pack("<HHIIHH", 1, 1, rate, 2 * rate, 2, 16)
        chunks = b"fmt " + guid + struct.pack("<Q", 24 + len(fmt)) + fmt
        chunks += b"data" + guid + struct.pack("<Q", 24 + len(le)) + le
        head = b"riff" + bytes.fromhex("2E91CF11A5D628DB04C10000")
        data = head + struct.pack("<Q", 40 + len(chunks)) + b"wave" + guid + chunks
    with open(path, "wb") as f:
        f.write(data)


class Checks:
    def __init__(self):
        self.failures = []

    def __call__(self, what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            self.failures.append(what)


# Five open strings of a guitar, Hz and start in seconds: G3 20 cents flat,
# B3 not played.
STRUM = [(82.407, 0.0), (110.0, 0.012), (146.832, 0.024), (195.998 * 2 ** (-20 / 1200), 0.036), (329.628, 0.048)]


def strummed(strings, seconds=1.5, rate=44100):
    """Plucked strings of three harmonics, decaying, for `seconds`."""
    out = [0.0] * int(seconds * rate)
    for hz, start in strings:
        for n in range(int(start * rate), len(out)):
            t = n / rate - start
            out[n] += 0.05 * math.exp(-1.5 * t) * sum(math.sin(2 * math.pi * h * hz * t) / h for h in (1, 2, 3))
    return out


def notes(tuner, directory, check):
    """Real notes: the list is exactly the notes played, one line each, in
    order, each at its onset: a note split in two, an extra name (an
    octave flip in a decay, a name in a release) or a missed note fails."""
    if not audio.have_fluidsynth():
        print("fluidsynth or the sound font is missing (Debian: fluidsynth, timgm6mb-soundfont): skipped")
        sys.exit(SKIP)

    def listing(*args):
        return audio.tune(tuner, "--list", *args)

    rows = [
        ("piano", [21, 60, 105]),
        ("nylon guitar", [40, 62, 81]),  # the low E rings for a second: no octave flip in its decay
        ("steel guitar", [40, 43]),
        ("bass", [28, 40, 55]),
        ("violin", [55, 77, 98]),
        ("cello", [36, 56, 74]),
        ("trumpet", [54, 68, 80]),
        ("flute", [60, 78, 94]),
        ("choir", [55, 67, 76]),
    ]
    if audio.have_fluidsynth("FluidR3"):
        # The low strings of the larger set, whose fundamentals fade under
        # the second harmonic and whose releases linger.
        rows += [("steel guitar", [40, 41, 42, 43], "FluidR3"), ("nylon guitar", [40, 41, 42, 43], "FluidR3"),
                 # B3's attack rises as a strike of A#3 would, its first
                 # analyses following A#3's period pulled sharp: no second A#3.
                 ("steel guitar", [58, 59], "FluidR3")]
    else:
        print("skip the FluidR3 rows: fluid-soundfont-gm is not installed")
    for instrument, played, *font in rows:
        font = font[0] if font else "TimGM6mb"
        code, lines, err = listing(audio.render(directory, instrument, played, font))
        onsets_ok = code == 0 and len(lines) == len(played) and all(
            0 <= float(l[0]) - audio.onset(i) < 0.15 for i, l in enumerate(lines))
        check(f"{instrument} ({font}): {' '.join(audio.name_of(n) for n in played)} listed exactly",
              onsets_ok and names_listed(lines) == [audio.name_of(n) for n in played], f"{lines} {err}")

    # A rendering detuned 30 cents sharp (resampled by sox, which shifts
    # the pitch exactly; fluidsynth's pitch wheel bends 29 of 30 cents)
    # reads 30 cents above the same notes in tune, within a cent.
    if shutil.which("sox"):
        rendered = audio.render(directory, "piano", [57, 69])
        detuned = os.path.join(directory, "detuned.wav")
        subprocess.run(["sox", rendered, detuned, "speed", "30c"], check=True)
        code, straight, err = listing(rendered)
        code2, sharp, err2 = listing(detuned)
        check("a rendering detuned +30 cents reads +30 within a cent",
              code == code2 == 0 and names_listed(straight) == names_listed(sharp) == ["A3", "A4"]
              and all(abs(float(b[4]) - float(a[4]) - 30) < 1 for a, b in zip(straight, sharp)),
              f"{straight} {sharp} {err} {err2}")
    else:
        print("skip the detuned rendering: no sox")


def tones(tuner, directory, check):
    """Synthetic sounds, the display's settings and the machine-readable
    output."""
    def listing(*args, stdin=None):
        return audio.tune(tuner, "--list", *args, stdin=stdin)

    # A quiet note (its peak at -70 dBFS), and harmonics 2 to 8 of A1 with
    # nothing at 55 Hz, which a listener hears as A1.
    path = os.path.join(directory, "tone.wav")
    audio.write_float_wav(path, audio.tone([audio.hz_of(57)], 1.0, 44100, -70))
    code, lines, _ = listing(path)
    check("a note peaking at -70 dBFS is named", code == 0 and names_listed(lines) == ["A3"], str(lines))
    audio.write_float_wav(path, audio.tone([55.0], 1.0, 44100, -12, harmonics=range(2, 9)))
    code, lines, _ = listing(path)
    check("harmonics 2 to 8 of A1 read A1", code == 0 and names_listed(lines) == ["A1"], str(lines))

    # The display's settings: (what, sounding Hz, options, name, MIDI note,
    # cents).  The Hz listed stay the sound's; the cents are measured from
    # the written note at the reference.
    sharp10 = 2 ** (10 / 1200)
    rows = [
        ("A4 + 10 cents", 440.0 * sharp10, [], "A4", 69, 10),
        ("--a4 442: 442 Hz + 10 cents", 442.0 * sharp10, ["--a4", "442"], "A4", 69, 10),
        ("--a4 431.5: a decimal reference", 431.5, ["--a4", "431.5"], "A4", 69, 0),
        ("A4 a fiftieth of a cent flat", 440.0 * 2 ** (-0.02 / 1200), [], "A4", 69, 0),
        ("--flats: A#4 is Bb4", audio.hz_of(70, 5), ["--flats"], "Bb4", 70, 5),
        ("--transpose 2: a B-flat instrument's concert Bb3 is its C4", audio.hz_of(58, -8),
         ["--transpose", "2"], "C4", 60, -8),
        ("--transpose -12 --flats: concert Eb4 written an octave down", audio.hz_of(63),
         ["--transpose", "-12", "--flats"], "Eb3", 51, 0),
    ]
    for what, hz, options, name, midi, cents in rows:
        audio.write_float_wav(path, audio.tone([hz], 1.5, 44100, -6))
        code, lines, err = listing(*options, path)
        ok = code == 0 and [l[1:3] for l in lines] == [[name, str(midi)]]
        check(f"{what} lists {name} {midi} {cents:+d} c", ok and abs(float(lines[0][4]) - cents) < 1
              and abs(1200 * math.log2(float(lines[0][3]) / hz)) < 1, f"{lines} {err}")
        if cents == 0:
            check(f"{what}: in tune reads +0.0, never -0.0", ok and lines[0][4] == "+0.0", str(lines))

    # Four strokes of A3, 0.35 s each and 50 ms apart, each decaying: the
    # held note struck again is a new note.
    rate = 44100
    gap, length = int(audio.GAP_SECONDS * rate), int(0.35 * rate)
    stroke = [v * math.exp(-3.0 * i / rate) for i, v in
              enumerate(audio.tone([audio.hz_of(57)], 0.35, rate, -9, harmonics=(1, 2, 3))[gap:gap + length])]
    audio.write_float_wav(path, (stroke + [0.0] * int(0.05 * rate)) * 4 + [0.0] * int(0.3 * rate), rate)
    code, lines, _ = listing(path)
    check("four strokes of A3 list four notes", code == 0 and names_listed(lines) == ["A3"] * 4, str(lines))

    # --trace: the display shows the note within 50 ms of its onset and
    # says "-" within 150 ms of its end.
    audio.write_float_wav(path, audio.tone([audio.hz_of(64)], 1.0, 44100, -12))
    code, trace, _ = audio.tune(tuner, "--trace", path)
    start, end = audio.onset(0), audio.onset(0) + 1.0
    first = next((float(l[0]) for l in trace if l[1] == "E4"), math.inf)
    gone = next((float(l[0]) for l in trace if float(l[0]) >= end and l[1] == "-"), math.inf)
    check("--trace shows E4 within 50 ms and no note within 150 ms of its end",
          code == 0 and 0 <= first - start < 0.05 and 0 <= gone - end < 0.15 and trace[-1][1:] == ["-"],
          f"shown at {first - start:.3f}, gone at {gone - end:.3f}: {trace[:2]} ... {trace[-2:]}")

    # --json reads back as the rows --list and --trace write, in plain
    # numbers; null where the display shows no note.
    audio.write_float_wav(path, audio.tone([audio.hz_of(n, c) for n, c in ((45, 12), (64, -20), (81, 3))],
                                           1.0, 44100, -12))
    code, lines, _ = listing(path)
    result = subprocess.run([tuner, "--json", path], capture_output=True, text=True)
    rows = [json.loads(line) for line in result.stdout.splitlines()]
    same = len(lines) == 3 and len(rows) == 3 and all(
        [f"{r['time']:.2f}", r["name"], str(r["midi"]), f"{r['hz']:.2f}", f"{r['cents']:+.1f}", r["target"],
         f"{r['target_hz']:.2f}"] + (["in-tune"] if r["in_tune"] else []) == l
        and abs(r["level"] - (-12 - 3.01)) < 0.5 for r, l in zip(rows, lines))
    # A sine peaking at -12 dBFS is -15 dBFS RMS at its loudest.
    check("--json gives --list's notes, with the level", code == result.returncode == 0 and same,
          f"{lines} {result.stdout} {result.stderr}")
    code, trace, _ = audio.tune(tuner, "--trace", path)
    result = subprocess.run([tuner, "--trace", "--json", path], capture_output=True, text=True)
    rows = [json.loads(line) for line in result.stdout.splitlines()]
    same = len(rows) == len(trace) > 6 and all(
        (r["name"] is None and l[1:] == ["-"] and r["hz"] is None) or
        [f"{r['time']:.3f}", r["name"], f"{r['hz']:.3f}", f"{r['cents']:+.2f}", r["target"], f"{r['target_hz']:.3f}"]
        + (["in-tune"] if r["in_tune"] else []) == l for r, l in zip(rows, trace))
    check("--trace --json gives --trace's changes", code == result.returncode == 0 and same,
          f"{len(rows)} vs {len(trace)}: {rows[:2]} {trace[:2]}")

    # Raw 16-bit PCM on standard input, stereo, as a synthesizer pipes it;
    # and one channel of it.
    left, right = sine16([261.6256]), sine16([440.0])
    pcm = struct.pack(f"<{2 * len(left)}h", *[v for pair in zip(left, right) for v in pair])
    for options, want in (([], None), (["--channel", "1"], ["C4", "60"]), (["--channel", "2"], ["A4", "69"])):
        code, lines, err = listing("--rate", "44100", "--channels", "2", *options, "-", stdin=pcm)
        if want is None:  # the mix: both notes at once, which tunes to one of them
            check("raw stereo PCM on standard input", code == 0 and len(lines) == 1, f"{lines} {err}")
        else:
            check(f"--channel {options[1]} of a stereo pipe", code == 0 and [l[1:3] for l in lines] == [want],
                  f"{lines} {err}")
    stereo = os.path.join(directory, "stereo.wav")
    write_wav16(stereo, [v for pair in zip(left, right) for v in pair], channels=2)
    code, lines, err = listing("--channel", "2", stereo)
    check("--channel 2 of a stereo file", code == 0 and [l[1:3] for l in lines] == [["A4", "69"]], f"{lines} {err}")

    # Silence and noise give no note.
    rng = random.Random(7)
    audio.write_float_wav(path, [0.0] * 44100 + [rng.gauss(0, 0.1) for _ in range(44100)])
    code, lines, _ = listing(path)
    check("silence and white noise give no note", code == 0 and lines == [], str(lines))

    # A strum of five open strings, 12 ms apart, G3 20 cents flat and B3
    # not played: one row, each string against its target.
    strum = strummed(STRUM)
    audio.write_float_wav(path, strum)
    code, lines, err = audio.tune(tuner, "--strum", path)
    fields = lines[0][1:] if len(lines) == 1 else []
    cents = {f.split(":")[1]: v for f, v in zip(fields[::2], fields[1::2])} if len(fields) == 12 else {}
    check("--strum lists a strum: each string, its target and cents, - for one not heard",
          code == 0 and [f.split(":")[0] for f in fields[::2]] == ["6", "5", "4", "3", "2", "1"] and
          cents.get("B3") == "-" and abs(float(cents.get("G3", "nan")) + 20) < 1, f"{lines} {err}")
    result = subprocess.run([tuner, "--strum", "--json", path], capture_output=True, text=True)
    rows = [json.loads(line) for line in result.stdout.splitlines()]
    heard = rows[0]["strings"] if len(rows) == 1 else []
    check("--strum --json: an object per strum, null for a string not heard",
          result.returncode == 0 and [s["target"] for s in heard] == ["E2", "A2", "D3", "G3", "B3", "E4"] and
          heard[4]["hz"] is None and heard[4]["cents"] is None and abs(heard[3]["cents"] + 20) < 1 and
          abs(heard[3]["hz"] - STRUM[3][0]) < 0.2, result.stdout + result.stderr)
    # The strum, then D3 alone: --trace follows the strings as they ring,
    # every string after the strum, the one-note view once D3 sounds alone.
    audio.write_float_wav(path, strum + strummed([(146.832, 0.0)]))
    code, lines, err = audio.tune(tuner, "--strum", "--trace", path)
    rows = [(float(l[0]), l[1], dict(zip([f.split(":")[1] for f in l[2::2]], l[3::2]))) for l in lines]
    strummed_rows = [r for r in rows if r[1] == "all" and 0.6 < r[0] < 1.5]
    check("--strum --trace: a row per change, every string's cents while the strum rings, one note after D3 alone",
          code == 0 and len(strummed_rows) > 10 and len({r[2]["E4"] for r in strummed_rows}) > 3 and
          all(r[2]["B3"] == "-" and abs(float(r[2]["G3"]) + 20) < 1 for r in strummed_rows) and
          rows[-1][1] == "one" and [k for k, v in rows[-1][2].items() if v != "-"] == ["D3"] and
          all(r[1] == "one" for r in rows if r[0] > 1.85) and
          all(a[0] < b[0] for a, b in zip(rows, rows[1:])), f"{lines[:40]} {err}")
    result = subprocess.run([tuner, "--strum", "--trace", "--json", path], capture_output=True, text=True)
    rows = [json.loads(line) for line in result.stdout.splitlines()]
    shows = [(r["time"] > 1.85, r["show_all"]) for r in rows if r["time"] > 0.6 and r["strummed"] == r["show_all"]]
    check("--strum --trace --json: an object per change, show_all switching with the strum and the string alone",
          result.returncode == 0 and len(shows) == len([r for r in rows if r["time"] > 0.6]) and
          (False, True) in shows and (True, False) in shows and (True, True) not in shows and
          all(len(r["strings"]) == 6 for r in rows), result.stdout[-2000:] + result.stderr)
    # Either view forced: the same strings read, shown one way throughout.
    for mode, show_all in (("all", True), ("one", False)):
        result = subprocess.run([tuner, f"--strum={mode}", "--trace", "--json", path], capture_output=True, text=True)
        rows = [json.loads(line) for line in result.stdout.splitlines()]
        check(f"--strum={mode} shows {'every string' if show_all else 'one note'} after the strum and D3 alone",
              result.returncode == 0 and {r["show_all"] for r in rows} == {show_all} and
              {r["strummed"] for r in rows if r["time"] > 0.6} == {True, False}, result.stdout[-2000:] + result.stderr)


def terminal(tuner, directory, check):
    """As a person sees it: one meter line redrawn in place while the note
    sounds, "-" once it has ended, and on Ctrl-C exit 130 at once with the
    meter's line ended, so that what follows starts a line of its own (the
    terminal's own echo of ^C may end the meter's).  The sound comes down a
    pipe in real time, as from a microphone, or from a recording far longer
    than the test waits."""
    if not shutil.which("tmux"):
        print("skip the terminal: no tmux")
        return
    feeder = os.path.join(directory, "feed.py")
    ended_note = os.path.join(directory, "note-seen")
    with open(feeder, "w") as f:
        # In real time, as a microphone gives it, a tenth of a second at a
        # time: the note until the test has seen its meter (a file says so),
        # then silence.  Ended by Ctrl-C as arecord is, without a traceback
        # on the screen.
        f.write("import math, os, signal, struct, sys, time\n"
                "signal.signal(signal.SIGINT, signal.SIG_DFL)\n"
                "rate, hz, n = 44100, 440.0 * 2 ** (10 / 1200), 0\n"
                "while True:\n"
                "    gain = 0 if os.path.exists(sys.argv[1]) else 12000\n"
                "    block = b''.join(struct.pack('<h', int(gain * math.sin(2 * math.pi * hz * i / rate)))"
                " for i in range(n, n + rate // 10))\n"
                "    n += rate // 10\n"
                "    sys.stdout.buffer.write(block); sys.stdout.flush(); time.sleep(0.1)\n")
    # 2^30 frames of 16-bit audio at 8 kHz, a day and a half: A4 for a
    # second, then a hole in the file, which takes no disk and reads as
    # digital silence.  Read as fast as it decodes, it still takes the
    # tuner many seconds.
    recording = os.path.join(directory, "long16.wav")
    rate, size = 8000, 2**31 - 16
    fmt = struct.pack("<HHIIHH", 1, 1, rate, 2 * rate, 2, 16)
    head = b"RIFF" + struct.pack("<I", 36 + size) + b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    head += b"data" + struct.pack("<I", size)
    with open(recording, "wb") as f:
        f.write(head + b"".join(struct.pack("<h", int(16000 * math.sin(2 * math.pi * 440 * n / rate)))
                                for n in range(rate)))
        f.truncate(len(head) + size)

    # A server of the test's own, kept up between windows by an idle one: a
    # server that exits with its last window may still be going when the
    # next window asks for one, which tmux reports as "server exited
    # unexpectedly".
    tmux = ["tmux", "-L", f"tunepitch-tune-{os.getpid()}", "-f", "/dev/null"]
    subprocess.run([*tmux, "new-session", "-d", "-s", "idle", "sleep 600"], check=True)
    windows = iter(range(1, 100))

    # Each wait ends once the screen shows what it waits for; the deadline
    # only bounds a failure, far beyond a loaded machine's delays.
    patience = 60

    def shown(command, steps, rows=5):
        """Runs `command` in an 80 by `rows` window; waits for each step's
        pattern on the screen (checked as the step says), then does the
        step's action; then Ctrl-C, and the screen once the shell says the
        exit status."""
        session = f"window-{next(windows)}"
        subprocess.run([*tmux, "new-session", "-d", "-s", session, "-x", "80", "-y", str(rows),
                        f"trap : INT; {command}; echo exit $?; sleep 600"], check=True)

        def wait_for(pattern):
            deadline = time.monotonic() + patience
            while True:
                text = subprocess.run([*tmux, "capture-pane", "-p", "-t", session], capture_output=True,
                                      text=True).stdout
                if re.search(pattern, text, re.M) or time.monotonic() > deadline:
                    return text
                time.sleep(0.1)

        try:
            for want, what, then in steps:
                text = wait_for(want)
                check(what, re.search(want, text, re.M) and "exit" not in text, repr(text))
                then()
            subprocess.run([*tmux, "send-keys", "-t", session, "C-c"])
            return wait_for(r"^exit")
        finally:
            subprocess.run([*tmux, "kill-session", "-t", session])

    try:
        # A4 + 10 cents is 442.55 Hz; the needle two cells (5 cents each) right of the centre.
        meter = r"^A4 +442\.5\d Hz +\+(9\.\d|10\.\d) c +\[-{10}\|-\*-{8}\]"
        ended = r"^-(\^C)?\nexit 130$"
        def end_note():
            with open(ended_note, "w"):
                pass

        text = shown(f"{sys.executable} {feeder} {ended_note} | {tuner} --rate 44100 --channels 1 -",
                     [(meter, "the terminal shows one meter line while the note sounds", end_note),
                      (r"^-$", "the meter says - once the note has ended", lambda: None)])
        check("Ctrl-C on a pipe ends the meter's line: exit 130 on the next", re.search(ended, text, re.M), repr(text))
        # The file decodes far faster than tmux is polled: the "-" seen may be the
        # one drawn before the first analysis, and Ctrl-C may land on A4's meter,
        # in tune or not yet.
        text = shown(f"{tuner} {recording}", [(r"^-$", "a long recording on the terminal shows the meter", lambda: None)])
        ended_any = r"^(-|A4 +4\d\d\.\d\d Hz .*\](  in tune)?)(\^C)?\nexit 130$"
        check("Ctrl-C while a recording plays stops it at once: exit 130 on the next line",
              re.search(ended_any, text, re.M), repr(text))
        # --strum in real time: the strum, then D3 alone, then silence: a
        # needle per string (G3's a cell left of the centre for its -20
        # cents, B3 not heard), then the one-note meter in their place.
        raw = os.path.join(directory, "strum.raw")
        with open(raw, "wb") as f:
            f.write(b"".join(struct.pack("<h", int(32767 * v)) for v in strummed(STRUM) + strummed([(146.832, 0.0)])))
        pacer = os.path.join(directory, "pace.py")
        with open(pacer, "w") as f:
            f.write("import signal, sys, time\n"
                    "signal.signal(signal.SIGINT, signal.SIG_DFL)\n"
                    "data = open(sys.argv[1], 'rb').read() + bytes(2 * 44100 * 600)\n"
                    "for at in range(0, len(data), 8820):\n"
                    "    sys.stdout.buffer.write(data[at:at + 8820]); sys.stdout.flush(); time.sleep(0.1)\n")
        needles = (r"^6 E2 +82\.\d\d Hz +[-+]0\.\d c +\[-{10}\*-{10}\]\n5 A2 .*\n4 D3 .*\n"
                   r"3 G3 +193\.\d\d Hz +-(19|20)\.\d c +\[-{6}\*-{3}\|-{10}\]\n2 B3 +-\n1 E4 .*\]$")
        one = r"^D3 +146\.\d\d Hz .*\]  string 4 D3.*\n\n\n\n\n\n"
        text = shown(f"{sys.executable} {pacer} {raw} | {tuner} --strum --rate 44100 --channels 1 -",
                     [(needles, "--strum on the terminal: a needle per string after a strum", lambda: None),
                      (one, "--strum on the terminal: the one-note meter for a string alone, by itself",
                       lambda: None)], rows=10)
    finally:
        subprocess.run([*tmux, "kill-server"])


def hostile(cuts):
    """(what, file name, content, what the message holds) for headers a
    fuzzer finds: sizes of 2^63 and more, a chunk walk that would stop
    advancing, a rate of 0, a wild offset, samples that are all NaN."""
    whole = {kind: open(path, "rb").read() for kind, path, _ in cuts}
    w64, rf64 = bytearray(whole["w64"]), bytearray(whole["rf64"])
    w64_data = w64.index(b"data") + 16  # the data chunk's 64-bit size
    rows = []
    for size in (2**63 - 1, 2**63 + 16):
        for kind, content, at in (("w64", w64, w64_data), ("rf64", rf64, 28)):  # RF64's in its ds64 chunk
            cut = content[: len(content) // 2]
            rows.append((f"a cut {kind.upper()} whose data size is {size:#x}", f"size-{size:x}.{kind}",
                         bytes(cut[:at]) + struct.pack("<Q", size) + bytes(cut[at + 8:]), "truncated"))
    # The first chunk's size 2^64-1: rounded up to a multiple of 8, a step of 0.
    rows.append(("a Wave64 chunk of 2^64-1 bytes", "huge.w64", bytes(w64[:56]) + b"\xff" * 8 + bytes(w64[64:]),
                 "a chunk before the audio runs to byte 18446744073709551615"))
    aiff = bytearray(whole["aiff"])
    exponent = aiff.index(b"COMM") + 16  # the 80-bit rate: exponent, then mantissa
    rows.append(("an AIFF whose rate is 0", "rate0.aiff", bytes(aiff[:exponent + 2]) + bytes(8) +
                 bytes(aiff[exponent + 10:]), "the AIFF header gives a sample rate of 0 Hz"))
    rows.append(("an AIFF whose SSND chunk is named otherwise", "nossnd.aiff", bytes(aiff).replace(b"SSND", b"SSNX"),
                 "the AIFF header holds no chunk of audio (SSND)"))
    au = whole["au"]
    rows.append(("an AU whose data offset is 2^32-1", "offset.au", au[:4] + b"\xff" * 4 + au[8:],
                 "the start of the audio at byte 4294967295, past the end of the file"))
    nan = struct.pack("<f", math.nan) * 4410
    rows.append(("a float WAV of nothing but NaN", "nan.wav", b"RIFF" + struct.pack("<I", 36 + len(nan)) + b"WAVE"
                 + b"fmt " + struct.pack("<IHHIIHH", 16, 3, 1, 44100, 4 * 44100, 4, 32) + b"data"
                 + struct.pack("<I", len(nan)) + nan, "every sample of its 4410 frames is NaN"))
    return rows


def bad_input(tuner, directory, check):
    """A clear message that names what is wrong, and a non-zero exit: 1 for
    what went wrong, 2 for a bad command line."""
    path = os.path.join(directory, "good.wav")
    write_wav16(path, [0] * 44100)
    with open(path, "rb") as f:
        data = f.read()
    three = sine16([220.0, 330.0, 440.0])

    def made(name, content):
        p = os.path.join(directory, name)
        with open(p, "wb") as f:
            f.write(content)
        return p

    def cut(name, kind):
        """The three tones in a container, whole, and cut to half."""
        whole = os.path.join(directory, f"whole.{name}")
        write_container(whole, kind, three)
        with open(whole, "rb") as f:
            content = f.read()
        return whole, made(f"half.{name}", content[: len(content) // 2])

    # The containers read whole, so that a cut one fails for its cut.
    cuts = [(kind, *cut(kind, kind)) for kind in ("aiff", "au", "w64", "rf64")]
    for kind, whole, _ in cuts:
        code, lines, err = audio.tune(tuner, "--list", whole)
        check(f"a whole {kind.upper()} lists its three notes", code == 0 and names_listed(lines) == ["A3", "E4", "A4"],
              f"{lines} {err}")
    # A WAV whose data chunk follows 200 small chunks of another kind.
    chunks = b"".join(b"junk" + struct.pack("<I", 6) + bytes(6) for _ in range(200))
    many = data[:36] + chunks + data[36:]
    many = many[:4] + struct.pack("<I", len(many) - 8) + many[8:]
    wide = os.path.join(directory, "wide.wav")
    write_wav16(wide, [0] * 4410 * 65, channels=65)
    empty = os.path.join(directory, "empty.wav")
    write_wav16(empty, [])
    ranges = engine_ranges()
    slow = os.path.join(directory, "slow.wav")
    write_wav16(slow, [0] * 4000, rate=int(ranges["MIN_RATE"]) - 1)

    lo_rate, hi_rate = int(ranges["MIN_RATE"]), int(ranges["MAX_RATE"])
    lo_a4, hi_a4 = ranges["MIN_A4"], ranges["MAX_A4"]
    lo_t, hi_t = int(ranges["MIN_TRANSPOSE"]), int(ranges["MAX_TRANSPOSE"])
    stdin = ["--channels", "1", "-"]
    rows = [
        # (what, arguments, standard input, exit, a text the message must hold)
        ("a missing file", [os.path.join(directory, "missing.wav")], None, 1, "missing.wav: No such file"),
        ("a directory", [directory], None, 1, "a directory"),
        ("an unsupported format", [made("notes.txt", b"not audio\n" * 100)], None, 1, "notes.txt"),
        ("an empty file", [empty], None, 1, "no audio"),
        ("a WAV cut to half its bytes", [made("half.wav", data[: len(data) // 2])], None, 1, "truncated"),
        ("a data chunk shorter than its header says", [made("short.wav", data[:-1000])], None, 1, "truncated"),
        ("a WAV with 200 chunks before its data, cut in half", [made("many.wav", many[: len(many) // 2])], None, 1,
         "truncated"),
        ("a file truncated in its header", [made("header.wav", data[:20])], None, 1, "header.wav"),
        ("65 channels", [wide], None, 1, "64 channels"),
        ("--channel beyond the file's", ["--channel", "2", path], None, 1, "--channel 2: " + path),
        ("--channel beyond standard input's", ["--rate", "44100", "--channel", "2", *stdin], b"", 2,
         "--channel 2: standard input has 1 channel\n"),
        ("a file's rate below the engine's", [slow], None, 1, f"{int(ranges['MIN_RATE']) - 1} Hz, is out of range"),
        ("one byte on standard input", ["--rate", "44100", *stdin], b"\0", 1, "1 byte left over"),
        ("three bytes of a stereo frame", ["--rate", "8000", "--channels", "2", "-"], bytes(4 * 10 + 3), 1,
         "3 bytes left over"),
        ("standard input without its format", ["-"], b"", 2, "needs --rate and --channels"),
        ("--a4 without its value", ["--a4"], None, 2, "--a4 needs a value"),
        ("an unknown option", ["--loud", path], None, 2, "unknown option --loud"),
        ("two inputs", [path, path], None, 2, "one input"),
        ("--rate and --channels with a file", ["--rate", "44100", path], None, 2, "are for standard input"),
        ("--device with a file", ["--device", "1", path], None, 2, "--device is for a capture device"),
        ("--channels with a capture device", ["--channels", "2"], None, 2, "--channels is for standard input"),
        ("--rate with --tone", ["--tone", "--rate", "48000"], None, 2, "--rate is for standard input (-) or a capture"),
        ("--tone with an input", ["--tone", "C4", path], None, 2, "--tone takes no input"),
        ("a note name --tone cannot read", ["--tone", "H4"], None, 2, "--tone H4: not a note name"),
        # The ranges are the engine's; each number is plain decimal.
        ("a rate below the engine's", ["--rate", str(lo_rate - 1), *stdin], b"", 2, f"{lo_rate} to {hi_rate}"),
        ("a rate above the engine's", ["--rate", str(hi_rate + 1), *stdin], b"", 2, f"{lo_rate} to {hi_rate}"),
        ("a reference below the engine's", ["--a4", f"{lo_a4 - 0.5:g}", path], None, 2, f"{lo_a4:g} to {hi_a4:g}"),
        ("a transposition above the engine's", ["--transpose", str(hi_t + 1), path], None, 2, f"{lo_t} to {hi_t}"),
    ] + [(f"{option} {value!r}", [option, value, *rest], b"" if rest[-1] == "-" else None, 2, f"{option} {value}:")
         for option, value, rest in [
             ("--rate", "0x1f40", stdin), ("--rate", "8e3", stdin), ("--rate", "44100.5", stdin),
             ("--rate", " 44100", stdin), ("--rate", "44100 ", stdin), ("--rate", "+44100", stdin),
             ("--a4", "0x1b0", [path]), ("--a4", "4.4e2", [path]), ("--a4", "440.", [path]), ("--a4", "nan", [path]),
             ("--channels", "1e0", ["--rate", "44100", "-"]), ("--channels", "0x2", ["--rate", "44100", "-"]),
             ("--channel", "1.0", [path]), ("--transpose", "+2", [path]), ("--transpose", "2.0", [path])]]
    rows += [(f"an {kind.upper()} cut in half", [half], None, 1, "truncated") for kind, _, half in cuts]
    rows += [(what, [made(name, content)], None, 1, says) for what, name, content, says in hostile(cuts)]
    rows += [
        ("empty standard input", ["--rate", "44100", *stdin], b"", 1, "standard input: no audio"),
        ("a closed standard input", ["--rate", "44100", *stdin], None, 1, "standard input is closed"),
    ]
    for what, args, stdin_bytes, status, says in rows:
        command = [tuner, "--list", *args]
        if what == "a closed standard input":
            command = ["sh", "-c", '"$@" <&-', "-", *command]
        # A hang (a chunk walk that stops advancing) fails here, not at ctest's timeout.
        try:
            result = subprocess.run(command, input=stdin_bytes, capture_output=True, timeout=60)
            code, out, err = result.returncode, result.stdout, result.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            code, out, err = "none: still running after 60 s", b"", ""
        check(f"{what} fails clearly", code == status and err.startswith("tunepitch-tune: ") and says in err
              and not out, f"exit {code}, {err!r}")

    # Through a FIFO: WAV reads as from a file; a format that needs seeking
    # says that a pipe cannot carry it.
    fifo = os.path.join(directory, "fifo")
    os.mkfifo(fifo)
    whole_wav = os.path.join(directory, "three.wav")
    write_wav16(whole_wav, three)
    flac = None
    if shutil.which("sox"):
        flac = os.path.join(directory, "three.flac")
        subprocess.run(["sox", whole_wav, flac], check=True)
    else:
        print("skip FLAC through a FIFO: no sox")
    for source, ok in ((whole_wav, True), (flac, False)):
        if source is None:
            continue
        writer = subprocess.Popen(["sh", "-c", 'cat "$1" > "$2" 2>/dev/null', "-", source, fifo])
        code, lines, err = audio.tune(tuner, "--list", fifo)
        writer.wait()
        if ok:
            check("a WAV through a FIFO lists its notes", code == 0 and names_listed(lines) == ["A3", "E4", "A4"],
                  f"{lines} {err}")
        else:
            check("a FLAC through a FIFO says what a pipe takes", code == 1 and "pipe" in err and "WAV" in err,
                  f"exit {code}, {err!r}")
    # A FLAC's length is in its stream header, found short only as it is
    # decoded: the notes before the cut may be listed, then it fails.
    if flac is not None:
        with open(flac, "rb") as f:
            content = f.read()
        code, _, err = audio.tune(tuner, "--list", made("half.flac", content[: len(content) // 2]))
        check("a FLAC cut in half fails as truncated once decoded", code == 1 and "half.flac: the file is truncated"
              in err and "frames read" in err, f"exit {code}, {err!r}")

    # Standard input that cannot be read (a directory).
    held = os.open(directory, os.O_RDONLY)
    try:
        result = subprocess.run([tuner, "--list", "--rate", "44100", *stdin], stdin=held, capture_output=True)
    finally:
        os.close(held)
    check("standard input that cannot be read fails with the reason", result.returncode == 1 and
          "cannot read standard input: Is a directory" in result.stderr.decode(), f"exit {result.returncode}, "
          f"{result.stderr!r}")

    # Output that cannot be written: a full disk, a closed standard output,
    # a closed pipe with SIGPIPE ignored (exit 1 and the system's reason),
    # and under the default SIGPIPE a closed pipe ends it by the signal.
    def written(command, **popen):
        result = subprocess.run(command, capture_output=False, stderr=subprocess.PIPE, **popen)
        return result.returncode, result.stderr.decode()

    for what, command, says in [
        ("--list to /dev/full", ["sh", "-c", '"$0" --list "$1" > /dev/full', tuner, whole_wav], "No space left"),
        ("--trace to /dev/full", ["sh", "-c", '"$0" --trace "$1" > /dev/full', tuner, whole_wav], "No space left"),
        ("--list to a closed standard output", ["sh", "-c", '"$0" --list "$1" >&-', tuner, whole_wav],
         "Bad file descriptor"),
        ("--version to /dev/full", ["sh", "-c", '"$0" --version > /dev/full', tuner], "No space left"),
    ]:
        code, err = written(command)
        check(f"{what} fails with a write error", code == 1 and f"tunepitch-tune: write error: {says}" in err,
              f"exit {code}, {err!r}")
    for ignored in (True, False):
        reader, writer = os.pipe()
        os.close(reader)
        process = subprocess.Popen([tuner, "--trace", whole_wav], stdout=writer, stderr=subprocess.PIPE,
                                   preexec_fn=(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignored
                                   else None)
        os.close(writer)
        err = process.communicate()[1].decode()
        if ignored:
            check("a closed pipe with SIGPIPE ignored is a write error", process.returncode == 1
                  and "write error: Broken pipe" in err, f"exit {process.returncode}, {err!r}")
        else:
            check("a closed pipe ends it by SIGPIPE, silently", process.returncode == -signal.SIGPIPE and err == "",
                  f"exit {process.returncode}, {err!r}")

    # Ctrl-C while a long file is read stops at once: the trace ends long
    # before the file does, and the exit is 130.  Ten minutes of a note
    # that sounds every other second, at 8 kHz.
    rate, period = 8000, 2
    seconds = 600
    one = [int(8000 * math.sin(2 * math.pi * 400 * n / rate)) if n < rate else 0 for n in range(period * rate)]
    long_wav = os.path.join(directory, "long.wav")
    with wave.open(long_wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        block = struct.pack(f"<{len(one)}h", *one)
        w.writeframes(block * (seconds // period))
    for stop in (signal.SIGINT, signal.SIGTERM):
        process = subprocess.Popen([tuner, "--trace", long_wav], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = process.stdout.readline()  # it has started reading
        process.send_signal(stop)
        out, err = process.communicate()
        times = [float(line.split()[0]) for line in (first + out).decode().splitlines()]
        check(f"{stop.name} while a file is read stops it at once (exit 130)", process.returncode == 130 and times
              and times[-1] < seconds / 2 and err == b"", f"exit {process.returncode}, last {times[-1:]}, {err!r}")

    # No input named: the default capture device.  Where there is none, one
    # line says so, with none of PortAudio's probing of ALSA and JACK.  (ALSA
    # keeps its configuration to the end, which a sanitizer build would
    # report as a leak of the tuner's.)
    environment = {k: v for k, v in os.environ.items() if k != "PULSE_SERVER"}
    environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    if os.environ.get("TUNEPITCH_SANITIZER"):
        # PortAudio's probing threads are not instrumented, and a sanitizer's
        # report of them adds lines of its own.
        print("skip the missing capture device: a sanitizer build")
    else:
        try:
            result = subprocess.run([tuner, "--list"], capture_output=True, timeout=10, env=environment)
            err = result.stderr.decode()
            check("no capture device fails in one line", 0 < result.returncode < 128 and
                  len(err.splitlines()) == 1 and err.startswith("tunepitch-tune: "),
                  f"exit {result.returncode}, {err!r}")
        except subprocess.TimeoutExpired:
            print("skip the missing capture device: this machine has one")
    code, lines, err = audio.tune(tuner, "--help")
    check("--help prints the usage and exits 0", code == 0 and lines and lines[0][0] == "usage:" and err == "",
          f"exit {code}, {lines[:1]} {err!r}")


def jack_server(env, rate):
    """A JACK server of the test's own on the dummy driver, once a client
    reaches it; None where there is no jackd.  One that cannot start fails
    the test with jackd's reason, rather than skipping its rows."""
    if not (shutil.which("jackd") and shutil.which("jack_lsp")):
        return None
    return jack.start(env, rate=rate, period=1024)


def lines_within(stream, count, seconds):
    """Up to `count` lines of a process's output, as they come, for at
    most `seconds` in all."""
    lines, deadline = [], time.monotonic() + seconds
    while len(lines) < count and select.select([stream], [], [], max(0.0, deadline - time.monotonic()))[0]:
        line = stream.readline()
        if not line:
            break
        lines.append(line)
    return lines


class PulseAudio:
    """A private PulseAudio daemon with two null sinks, each sink and each
    monitor shown to ALSA (and so to PortAudio) as a device of its own."""
    SINKS = ("tp_first", "tp_second")

    def __init__(self, directory):
        self.directory = directory
        home = os.path.join(directory, "home")
        os.makedirs(os.path.join(home, ".config"), exist_ok=True)
        socket = os.path.join(directory, "pulse.sock")
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_RUNTIME_DIR=directory, PULSE_RUNTIME_PATH=os.path.join(directory, "pulse"),
                        PULSE_SERVER=f"unix:{socket}")
        self.env["ASAN_OPTIONS"] = self.env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        self.env["TSAN_OPTIONS"] = (self.env.get("TSAN_OPTIONS", "") + " suppressions="
                                    + os.path.join(os.path.dirname(os.path.abspath(__file__)), "tsan.supp"))
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            for sink in self.SINKS:
                f.write(f'pcm.{sink} {{ type pulse; device "{sink}" }}\n')
                f.write(f'pcm.{sink}_monitor {{ type pulse; device "{sink}.monitor" }}\n')
        self.daemon = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
             "-L", f"module-native-protocol-unix socket={socket} auth-anonymous=1"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait(lambda: subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0,
                  "the PulseAudio daemon to answer")
        for sink in self.SINKS:
            subprocess.run(["pactl", "load-module", "module-null-sink", f"sink_name={sink}"], env=self.env,
                           check=True, capture_output=True)

    def wait(self, condition, what, seconds=60):
        """Polls `condition` until it holds; the deadline only bounds a failure."""
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise RuntimeError(f"waited {seconds} s for {what}")
            time.sleep(0.05)

    def capturing(self):
        """The streams that record from a source now."""
        return len(subprocess.run(["pactl", "list", "short", "source-outputs"], env=self.env, capture_output=True,
                                  text=True).stdout.splitlines())

    def record(self, sink, seconds):
        """Raw 44.1 kHz stereo from a sink's monitor, started now."""
        return subprocess.Popen(["timeout", "-s", "INT", str(seconds), "parec", "--latency-msec=20", "-d",
                                 f"{sink}.monitor", "--raw", "--format=s16le", "--rate=44100", "--channels=2"],
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def close(self):
        self.daemon.terminate()
        self.daemon.wait()


def devices(tuner, directory, check):
    tools = [t for t in ("pulseaudio", "pactl", "parec", "paplay", "timeout") if not shutil.which(t)]
    if tools:
        print(f"skipped: no {', '.join(tools)} (Debian: pulseaudio, pulseaudio-utils)")
        sys.exit(SKIP)
    pulse = PulseAudio(directory)
    try:
        result = subprocess.run([tuner, "--list-devices"], env=pulse.env, capture_output=True, text=True)
        if result.returncode != 0:
            print(f"skipped: --list-devices fails ({result.stderr.strip()}): built without PortAudio?")
            sys.exit(SKIP)
        listed = {}
        for line in result.stdout.splitlines()[1:]:
            number, inputs, outputs, rate, default, name = line.split(None, 5)
            listed[name] = (int(number), int(inputs), int(outputs), float(rate), default)
        if "tp_second_monitor" not in listed:
            print(f"skipped: ALSA shows no PulseAudio device (Debian: libasound2-plugins): {result.stdout!r}")
            sys.exit(SKIP)
        check("--list-devices lists each sink and monitor with its number, channels and rate",
              all(n in listed and listed[n][1] > 0 and listed[n][2] > 0 and listed[n][3] == 44100
                  for s in pulse.SINKS for n in (s, s + "_monitor")), result.stdout)
        marks = [listed[n][4] for n in listed]
        check("--list-devices marks one default capture and one default playback device",
              sum("in" in m.split(",") for m in marks) == 1 and sum("out" in m.split(",") for m in marks) == 1,
              result.stdout)

        # Two notes at once, one in each sink (left and right apart in the
        # second); the tuner hears what the device it is given carries.
        first = os.path.join(directory, "first.wav")
        write_wav16(first, sine16([220.0], seconds=2.0), channels=1)
        second = os.path.join(directory, "second.wav")
        left, right = sine16([523.25], seconds=2.0), sine16([329.63], seconds=2.0)
        write_wav16(second, [v for pair in zip(left, right) for v in pair], channels=2)
        rows = [
            ("--device second_mon (a part of its name), --channel 1", ["--device", "second_mon", "--channel", "1"],
             ["C5"]),
            ("--device NUMBER of the second monitor, --channel 2",
             ["--device", str(listed["tp_second_monitor"][0]), "--channel", "2"], ["E4"]),
            ("--device tp_first_monitor", ["--device", "tp_first_monitor"], ["A3"]),
            ("--rate 48000 --device tp_first_monitor (opened at the rate asked)",
             ["--rate", "48000", "--device", "tp_first_monitor"], ["A3"]),
            # PulseAudio's default source is the first sink's monitor.
            ("no --device: the default capture device", [], ["A3"]),
        ]
        for what, options, want in rows:
            streams = pulse.capturing()
            tuning = subprocess.Popen([tuner, "--list", *options], env=pulse.env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
            # Played once the tuner records, and stopped once it has listed
            # as many notes as were played (a device's notes are written as
            # they end).
            pulse.wait(lambda: pulse.capturing() > streams or tuning.poll() is not None, "the tuner to record")
            players = [subprocess.Popen(["paplay", "-d", s, f], env=pulse.env) for s, f in
                       (("tp_first", first), ("tp_second", second))]
            for p in players:
                p.wait()
            listed = lines_within(tuning.stdout, len(want), 60)
            tuning.send_signal(signal.SIGINT)
            tuning.wait()
            # What the line reader holds is read with the rest.
            out, err = "".join(listed) + tuning.stdout.read(), tuning.stderr.read()
            names = [l.split()[1] for l in out.splitlines()]
            check(f"{what} hears {' '.join(want)}", tuning.returncode == 130 and names == want
                  and "--rate" not in err, f"exit {tuning.returncode}, {out!r} {err!r}")
        for what, options, says in [
            ("--device tp_ (two devices match)", ["--device", "tp_"], "match"),
            ("--device 99 (no such number)", ["--device", "99"], "no device has that number"),
            ("--device nothing (no name holds it)", ["--device", "nothing"], "no capture device"),
            ("--channel beyond the device's", ["--device", "tp_first_monitor", "--channel", "64"], "--channel 64"),
        ]:
            result = subprocess.run([tuner, "--list", *options], env=pulse.env, capture_output=True, text=True,
                                    errors="replace", timeout=20)
            check(f"{what} fails clearly", result.returncode == 1 and says in result.stderr
                  and result.stderr.startswith("tunepitch-tune: "), f"exit {result.returncode}, {result.stderr!r}")

        # A device held to one rate, a JACK server's: asked for another, it
        # says so and is tuned at its own.
        env = jack.environment(pulse.env, "tunepitch-tune")
        # PortAudio's JACK host has a thread copy from a block that libjack
        # has freed (ThreadSanitizer reports it), which is none of the tuner's.
        server = None if os.environ.get("TUNEPITCH_SANITIZER") else jack_server(env, 44100)
        if server is not None:
            try:
                tuning = subprocess.Popen([tuner, "--list", "--rate", "48000", "--device", "system"], env=env,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                said = lines_within(tuning.stderr, 1, 60)
                tuning.send_signal(signal.SIGINT)
                tuning.wait()
                check("--rate 48000 on a device held to 44100 Hz says so and tunes at 44100",
                      tuning.returncode == 130 and said and "system does not open at 48000 Hz" in said[0]
                      and "tuning at its own 44100 Hz" in said[0], f"exit {tuning.returncode}, {said!r}")
            finally:
                jack.stop([server])
        else:
            print("skip the device held to one rate: a sanitizer build, or no jackd (Debian: jackd2)")

        # --tone into the second sink, recorded from both monitors and
        # measured by the tuner: the note, in tune, in the second only.
        for options, want, hz in ((["C5"], "C5", 523.25), (["--a4", "442"], "A4", 442.0),
                                  (["C4", "--transpose", "2"], "A#3", audio.hz_of(58))):
            tone = subprocess.Popen([tuner, "--tone", *options, "--device", "tp_second"], env=pulse.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            said = tone.stdout.readline()
            # Long enough for a slow machine (or a sanitizer's build) to
            # open its first stream after saying the note.
            recordings = [pulse.record(s, 5) for s in pulse.SINKS]
            pcm = [r.communicate()[0] for r in recordings]
            tone.send_signal(signal.SIGINT)
            out, err = tone.communicate()
            heard = [audio.tune(tuner, "--list", "--rate", "44100", "--channels", "2", "-", stdin=p)[1] for p in pcm]
            check(f"--tone {' '.join(options)} plays {want} ({hz:.2f} Hz) on the second sink only",
                  tone.returncode == 130 and said.split()[1] == f"{hz:.2f}" and [l[1] for l in heard[1]] == [want]
                  and abs(1200 * math.log2(float(heard[1][0][3]) / hz)) < 1 and heard[0] == [] and len(pcm[0]) > 0,
                  f"exit {tone.returncode}, said {said!r}, heard {heard}, {len(pcm[0])} bytes, {err!r}")
    finally:
        pulse.close()


def install(tuner, directory, check, build, version, cmake):
    prefix = os.path.join(directory, "prefix")
    result = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
    if result.returncode != 0:
        check("cmake --install", False, result.stderr)
        return
    program = os.path.join(prefix, "bin", "tunepitch-tune")
    result = subprocess.run([program, "--version"], capture_output=True, text=True)
    check("the installed tunepitch-tune --version says the project's version",
          result.returncode == 0 and result.stdout == f"tunepitch-tune {version}\n", repr(result.stdout))
    help_text = subprocess.run([tuner, "--help"], capture_output=True, text=True).stdout
    options = set(re.findall(r"--[a-z0-9-]+", help_text))
    ranges = set(re.findall(r"-?\d+ to -?\d+", help_text))
    page = os.path.join(prefix, "share", "man", "man1", "tunepitch-tune.1")
    if shutil.which("man"):
        result = subprocess.run(["man", "-l", "-P", "cat", page], capture_output=True, text=True,
                                env=dict(os.environ, MANWIDTH="100"))
        text = result.stdout.replace("\u2010", "-").replace("\u2212", "-")
        text = " ".join(text.split())
        missing = sorted(o for o in options | ranges if o not in text) if ranges else ["the ranges of --help"]
        check("the installed man page reads with man -l and has every option and range of --help",
              result.returncode == 0 and "tunepitch-tune" in text and "SYNOPSIS" in text and not missing,
              f"missing {missing}: {result.stderr}")
        # Each instrument with its tunings, "guitar (standard, drop-d, ...)", and each temperament.
        listed = [line.split()[:2] for line in
                  subprocess.run([tuner, "--list-instruments"], capture_output=True, text=True).stdout.splitlines()]
        tunings = {i: [t for j, t in listed if j == i] for i, _ in listed}
        named = re.search(r"^  --temperament .*\n *(\S.*)$", help_text, re.M)
        temperaments = named.group(1).split(", ") if named else []
        missing = [i for i, t in tunings.items() if f"{i} ({', '.join(t)})" not in text] + [
            t for t in temperaments if not re.search(rf"\b{t}\b", text)]
        check("the man page names every instrument with its tunings and every temperament, as the program lists them",
              tunings and len(temperaments) > 1 and not missing, f"missing {missing}")
    else:
        check("the man page is installed", os.path.exists(page))
        print("skip reading the man page: no man (Debian: man-db)")
    completion = os.path.join(prefix, "share", "bash-completion", "completions", "tunepitch-tune")
    script = ('source "$1"; COMP_WORDS=(tunepitch-tune --tr); COMP_CWORD=1; _tunepitch_tune; echo "${COMPREPLY[@]}";'
              'COMP_WORDS=(tunepitch-tune -); COMP_CWORD=1; _tunepitch_tune; echo "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "-c", script, "-", completion], capture_output=True, text=True)
    lines = result.stdout.splitlines()
    check("the installed bash completion completes --tr and offers every option of --help",
          result.returncode == 0 and len(lines) == 2 and sorted(lines[0].split()) == ["--trace", "--transpose"]
          and options <= set(lines[1].split()), f"{result.stdout!r} {result.stderr!r}")
    # Names as the installed program lists them.
    rows = [(["--instrument", "ba"], ["banjo", "bass"]),
            (["--instrument", "bass", "--tuning", ""], ["drop-d", "five-string", "standard"]),
            (["--temperament", "k"], ["kirnberger3"]), (["--strum", "=", "a"], ["all", "auto"])]
    for words, want in rows:
        script = (f'source "$1"; COMP_WORDS=("$2" {" ".join(repr(w) for w in words)}); COMP_CWORD={len(words)};'
                  ' _tunepitch_tune; echo "${COMPREPLY[@]}"')
        result = subprocess.run(["bash", "-c", script, "-", completion, program], capture_output=True, text=True)
        check(f"the installed bash completion completes {' '.join(words)} from the program",
              result.returncode == 0 and sorted(result.stdout.split()) == want, f"{result.stdout!r} {result.stderr!r}")


def main():
    args = sys.argv[1:]
    if len(args) < 2 or args[0] not in ("notes", "input", "devices", "install"):
        sys.exit(__doc__)
    group, tuner = args[0], args[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as directory:
        if group == "notes":
            notes(tuner, directory, check)
        elif group == "input":
            tones(tuner, directory, check)
            terminal(tuner, directory, check)
            bad_input(tuner, directory, check)
        elif group == "devices":
            devices(tuner, directory, check)
        else:
            install(tuner, directory, check, args[2], args[3], args[4])
    sys.exit(1 if check.failures else 0)


if __name__ == "__main__":
    main()
