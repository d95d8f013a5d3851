#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests tunepitch-tune as a musician meets it: notes of a General MIDI
sound font's recorded samples, played by fluidsynth, must list exactly
the notes played; the display must follow the sound; bad input must fail
clearly.

    tuner_test.py TUNER      (exit 77 without fluidsynth or the sound font)
"""
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

import audio  # tests/support, on PYTHONPATH


def names_listed(lines):
    return [fields[1] for fields in lines]


def lean(tuner, directory):
    failures = []

    def check(what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            failures.append(what)

    def listing(*args, stdin=None):
        return audio.tune(tuner, "--list", *args, stdin=stdin)

    # Real notes: the list is exactly the notes played, one line each, in
    # order, each at its onset: a note split in two, an extra name (an
    # octave flip in a decay, a name in a release) or a missed note fails.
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
        rows += [("steel guitar", [40, 41, 42, 43], "FluidR3"), ("nylon guitar", [40, 41, 42, 43], "FluidR3")]
    else:
        print("skip the FluidR3 rows: fluid-soundfont-gm is not installed")
    for instrument, notes, *font in rows:
        font = font[0] if font else "TimGM6mb"
        code, lines, err = listing(audio.render(directory, instrument, notes, font))
        names = names_listed(lines)
        onsets_ok = code == 0 and len(lines) == len(notes) and all(
            0 <= float(l[0]) - audio.onset(i) < 0.15 for i, l in enumerate(lines))
        check(f"{instrument} ({font}): {' '.join(audio.name_of(n) for n in notes)} listed exactly",
              onsets_ok and names == [audio.name_of(n) for n in notes], f"{lines} {err}")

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

    # A quiet note (its peak at -70 dBFS), and harmonics 2 to 8 of A1 with
    # nothing at 55 Hz, which a listener hears as A1.
    path = os.path.join(directory, "tone.wav")
    audio.write_float_wav(path, audio.tone([audio.hz_of(57)], 1.0, 44100, -70))
    code, lines, _ = listing(path)
    check("a note peaking at -70 dBFS is named", code == 0 and names_listed(lines) == ["A3"], str(lines))
    audio.write_float_wav(path, audio.tone([55.0], 1.0, 44100, -12, harmonics=range(2, 9)))
    code, lines, _ = listing(path)
    check("harmonics 2 to 8 of A1 read A1", code == 0 and names_listed(lines) == ["A1"], str(lines))

    # The cents: 10 cents sharp of A4 reads +10 within a cent, and 10 cents
    # sharp of 442 Hz the same with --a4 442.
    audio.write_float_wav(path, audio.tone([440.0 * 2 ** (10 / 1200)], 1.5, 44100, -6))
    code, lines, _ = listing(path)
    check("A4 + 10 cents reads +10 c", code == 0 and names_listed(lines) == ["A4"]
          and abs(float(lines[0][4]) - 10) < 1, str(lines))
    audio.write_float_wav(path, audio.tone([442.0 * 2 ** (10 / 1200)], 1.5, 44100, -6))
    code, lines, _ = listing("--a4", "442", path)
    check("--a4 442: 442 Hz + 10 cents reads A4 +10 c", code == 0 and names_listed(lines) == ["A4"]
          and abs(float(lines[0][4]) - 10) < 1 and abs(float(lines[0][3]) - 442 * 2 ** (10 / 1200)) < 0.5, str(lines))

    # --trace: the display shows the note within 50 ms of its onset and
    # says "-" within 150 ms of its end.
    audio.write_float_wav(path, audio.tone([audio.hz_of(64)], 1.0, 44100, -12))
    code, lines, _ = audio.tune(tuner, "--trace", path)
    start, end = audio.onset(0), audio.onset(0) + 1.0
    first = next((float(l[0]) for l in lines if l[1] == "E4"), math.inf)
    gone = next((float(l[0]) for l in lines if float(l[0]) >= end and l[1] == "-"), math.inf)
    check("--trace shows E4 within 50 ms and no note within 150 ms of its end",
          code == 0 and 0 <= first - start < 0.05 and 0 <= gone - end < 0.15 and lines[-1][1:] == ["-"],
          f"shown at {first - start:.3f}, gone at {gone - end:.3f}: {lines[:2]} ... {lines[-2:]}")

    # Raw 16-bit PCM on standard input, stereo, as a synthesizer pipes it.
    pcm = b"".join(struct.pack("<hh", v, v) for v in
                   (int(16000 * math.sin(2 * math.pi * 261.6256 * n / 44100)) for n in range(44100)))
    code, lines, err = listing("--rate", "44100", "--channels", "2", "-", stdin=pcm)
    check("raw PCM on standard input", code == 0 and [l[1:3] for l in lines] == [["C4", "60"]], f"{lines} {err}")

    # Silence and noise give no note.
    rng = random.Random(7)
    audio.write_float_wav(path, [0.0] * 44100 + [rng.gauss(0, 0.1) for _ in range(44100)])
    code, lines, _ = listing(path)
    check("silence and white noise give no note", code == 0 and lines == [], str(lines))

    if shutil.which("tmux"):
        terminal(tuner, directory, check)
    else:
        print("skip the terminal: no tmux")
    bad_input(tuner, directory, check, listing)
    return failures


def terminal(tuner, directory, check):
    """As a person sees it: one meter line redrawn in place while the note
    sounds, "-" once it has ended, and a clean end on Ctrl-C.  The sound
    comes down a pipe in real time, as from a microphone."""
    feeder = os.path.join(directory, "feed.py")
    with open(feeder, "w") as f:
        f.write("import math, struct, sys, time\n"
                "rate, hz = 44100, 440.0 * 2 ** (10 / 1200)\n"
                "for second in range(3):\n"
                "    block = b''.join(struct.pack('<h', int(12000 * math.sin(2 * math.pi * hz * n / rate))"
                " if second == 0 else 0) for n in range(second * rate, (second + 1) * rate))\n"
                "    sys.stdout.buffer.write(block); sys.stdout.flush(); time.sleep(1)\n"
                "time.sleep(30)\n")
    session = f"tunepitch-tune-{os.getpid()}"
    subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "80", "-y", "5",
                    f"trap : INT; {sys.executable} {feeder} | {tuner} --rate 44100 --channels 1 -; echo exit $?; sleep 30"],
                   check=True)

    def screen():
        return subprocess.run(["tmux", "capture-pane", "-p", "-t", session], capture_output=True, text=True).stdout

    def wait_for(pattern, seconds):
        text = ""
        for _ in range(int(seconds * 10)):
            text = screen()
            if re.search(pattern, text, re.M):
                break
            time.sleep(0.1)
        return text

    try:
        # A4 + 10 cents is 442.55 Hz; the needle two cells (5 cents each) right of the centre.
        meter = r"^A4 +442\.5\d Hz +\+(9\.\d|10\.\d) c +\[-{10}\|-\*-{8}\]"
        text = wait_for(meter, 3)
        check("the terminal shows one meter line while the note sounds", re.search(meter, text, re.M), repr(text))
        text = wait_for(r"^-\s*$", 4)
        check("the meter says - once the note has ended", re.search(r"^-\s*$", text, re.M), repr(text))
        subprocess.run(["tmux", "send-keys", "-t", session, "C-c"])
        text = wait_for(r"exit", 3)
        check("Ctrl-C ends the line cleanly", "^C" not in text and re.search(r"^exit 130", text, re.M), repr(text))
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session])


def bad_input(tuner, directory, check, listing):
    """A clear message that names what is wrong, and a non-zero exit."""
    path = os.path.join(directory, "good.wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(bytes(44100 * 2))
    with open(path, "rb") as f:
        data = f.read()

    def made(name, content=None, channels=None, frames=0):
        p = os.path.join(directory, name)
        if content is not None:
            with open(p, "wb") as f:
                f.write(content)
        else:
            with wave.open(p, "wb") as w:
                w.setnchannels(channels)
                w.setsampwidth(2)
                w.setframerate(44100)
                w.writeframes(bytes(2 * channels * frames))
        return p

    missing = os.path.join(directory, "missing.wav")
    rows = [
        # (what, arguments, standard input, a text the message must hold)
        ("a missing file", [missing], None, missing),
        ("an unreadable file", [directory], None, directory),
        ("an unsupported format", [made("notes.txt", b"not audio\n" * 100)], None, "notes.txt"),
        ("an empty file", [made("empty.wav", channels=1)], None, "no audio"),
        ("a file cut to half its bytes", [made("half.wav", data[: len(data) // 2])], None, "truncated"),
        ("a data chunk shorter than its header says", [made("short.wav", data[:-1000])], None, "truncated"),
        ("a file truncated in its header", [made("header.wav", data[:20])], None, "header.wav"),
        ("9 channels", [made("nine.wav", channels=9, frames=4410)], None, "8 channels"),
        ("a rate out of range", ["--rate", "1000", "--channels", "1", "-"], b"", "8000 to 192000"),
        ("a channel count out of range", ["--rate", "44100", "--channels", "9", "-"], b"", "1 to 8"),
        ("a reference pitch out of range", ["--a4", "500", path], None, "415 to 466"),
        ("--a4 without its value", ["--a4"], None, "--a4 needs a value"),
        ("an unknown option", ["--loud", path], None, "unknown option --loud"),
        ("standard input without its format", ["-"], b"", "needs --rate and --channels"),
    ]
    for what, args, stdin, says in rows:
        code, lines, err = listing(*args, stdin=stdin)
        check(f"{what} fails clearly", 0 < code < 128 and err.startswith("tunepitch-tune: ") and says in err
              and not lines, f"exit {code}, {err!r}")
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


def main():
    args = sys.argv[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    if not audio.have_fluidsynth():
        print("fluidsynth or the sound font is missing (Debian: fluidsynth, timgm6mb-soundfont): skipped")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as directory:
        failures = lean(args[0], directory)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
