#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Tests tunepitch-tune on real instrument sounds: notes of a General MIDI
sound font's recorded samples, played by fluidsynth, must be named right.

    tuner_test.py TUNER               the lean test table (exit 77 without fluidsynth
                                      or the sound font)
    tuner_test.py --accuracy TUNER    every note of each instrument's range, as a table
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

SOUND_FONT = os.environ.get("TUNEPITCH_SOUND_FONT", "/usr/share/sounds/sf2/TimGM6mb.sf2")
RATE = 44100
NOTE_SECONDS, GAP_SECONDS = 1.0, 0.8
NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]

# General MIDI program and usual range (MIDI notes) of each instrument.
INSTRUMENTS = {
    "piano": (0, 21, 108),     # A0 to C8
    "guitar": (24, 40, 84),    # nylon, E2 to C6
    "violin": (40, 55, 100),   # G3 to E7
    "cello": (42, 36, 76),     # C2 to E5
    "trumpet": (56, 54, 82),   # F#3 to A#5
    "flute": (73, 60, 96),     # C4 to C7
}


def name_of(note):
    return NAMES[note % 12] + str(note // 12 - 1)


def write_midi(path, program, notes):
    """A format-0 file: one note after another, each followed by a gap."""
    ticks = 480  # per quarter note at 120 bpm: 960 ticks a second

    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.append((n & 0x7F) | 0x80)
            n >>= 7
        return bytes(reversed(out))

    events = vlq(0) + bytes([0xC0, program])
    wait = int(2 * ticks * GAP_SECONDS)
    for note in notes:
        events += vlq(wait) + bytes([0x90, note, 100])
        events += vlq(int(2 * ticks * NOTE_SECONDS)) + bytes([0x80, note, 0])
    events += vlq(ticks) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def render(directory, instrument, notes):
    program = INSTRUMENTS[instrument][0]
    midi, audio = os.path.join(directory, instrument + ".mid"), os.path.join(directory, instrument + ".wav")
    write_midi(midi, program, notes)
    # Dry: no chorus (which detunes copies of the sound) and no reverb.
    subprocess.run(["fluidsynth", "-ni", "-q", "-C", "0", "-R", "0", "-F", audio, "-r", str(RATE), "-g", "0.8",
                    SOUND_FONT, midi],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return audio


def tune(tuner, *args, stdin=None):
    result = subprocess.run([tuner, "--list", *args], input=stdin, capture_output=True)
    lines = [line.split() for line in result.stdout.decode().splitlines()]
    return result.returncode, lines, result.stderr.decode()


def onset(i):
    return GAP_SECONDS + i * (NOTE_SECONDS + GAP_SECONDS)


def judge(notes, lines):
    """Per note: the names printed while it sounds (and its release, up to
    the next note); and the names printed before the first note, in
    silence."""
    heard = [[] for _ in notes]
    silent = []
    for fields in lines:
        t = float(fields[0])
        i = math.floor((t - GAP_SECONDS + 0.15) / (NOTE_SECONDS + GAP_SECONDS))
        if t < GAP_SECONDS - 0.15 or i >= len(notes):
            silent.append(fields[1])
        else:
            heard[i].append(fields[1])
    return heard, silent


def sine(path, frequency, seconds=1.5, channels=1, level=0.5):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for n in range(int(RATE * seconds)):
            v = int(level * 32767 * math.sin(2 * math.pi * frequency * n / RATE))
            frames += struct.pack("<h", v) * channels
        w.writeframes(bytes(frames))


def accuracy(tuner, directory):
    print("| Instrument (GM program) | Range | Notes | Named right | Names in silence |")
    print("|---|---|---|---|---|")
    total = right_total = 0
    for instrument, (program, low, high) in INSTRUMENTS.items():
        notes = list(range(low, high + 1))
        code, lines, err = tune(tuner, render(directory, instrument, notes))
        if code != 0:
            sys.exit(f"{instrument}: {err}")
        heard, silent = judge(notes, lines)
        right = sum(1 for note, names in zip(notes, heard) if names and all(n == name_of(note) for n in names))
        wrong = [f"{name_of(note)}:{'/'.join(names) or '-'}" for note, names in zip(notes, heard)
                 if not (names and all(n == name_of(note) for n in names))]
        total += len(notes)
        right_total += right
        print(f"| {instrument} ({program}) | {name_of(low)} to {name_of(high)} | {len(notes)} | "
              f"{right} ({100.0 * right / len(notes):.1f} %) | {len(silent)} |"
              + (f" <!-- {' '.join(wrong)} -->" if wrong else ""))
    print(f"| all | | {total} | {right_total} ({100.0 * right_total / total:.1f} %) | |")


def lean(tuner, directory):
    failures = []

    def check(what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            failures.append(what)

    # A few notes of each instrument, low, middle and high in its range.
    for instrument, (program, low, high) in INSTRUMENTS.items():
        notes = [low, (low + high) // 2, high - 2]
        code, lines, err = tune(tuner, render(directory, instrument, notes))
        heard, silent = judge(notes, lines)
        expected = [[name_of(n)] for n in notes]
        got = [sorted(set(h)) for h in heard]
        check(f"{instrument} names {' '.join(name_of(n) for n in notes)}", code == 0 and got == expected and not silent,
              f"heard {got}, in silence {silent} {err}")

    # The cents: a tone 10 cents sharp of A4 reads +10 within a cent, and
    # 10 cents sharp of 442 Hz reads the same with --a4 442.
    path = os.path.join(directory, "sharp.wav")
    sine(path, 440.0 * 2 ** (10 / 1200))
    code, lines, _ = tune(tuner, path)
    check("A4 + 10 cents reads +10 c", code == 0 and len(lines) == 1 and lines[0][1] == "A4"
          and abs(float(lines[0][4]) - 10) < 1, str(lines))
    sine(path, 442.0 * 2 ** (10 / 1200))
    code, lines, _ = tune(tuner, "--a4", "442", path)
    check("--a4 442: 442 Hz + 10 cents reads A4 +10 c", code == 0 and len(lines) == 1 and lines[0][1] == "A4"
          and abs(float(lines[0][4]) - 10) < 1 and abs(float(lines[0][3]) - 442 * 2 ** (10 / 1200)) < 0.5, str(lines))

    # Raw 16-bit PCM on standard input, stereo, as a synthesizer pipes it.
    stereo = os.path.join(directory, "stereo.wav")
    sine(stereo, 261.6256, channels=2)
    with wave.open(stereo) as w:
        pcm = w.readframes(w.getnframes())
    code, lines, err = tune(tuner, "--rate", str(RATE), "--channels", "2", "-", stdin=pcm)
    check("raw PCM on standard input", code == 0 and [l[1:3] for l in lines] == [["C4", "60"]], f"{lines} {err}")

    # Silence and noise give no note.
    quiet = os.path.join(directory, "quiet.wav")
    with wave.open(quiet, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        import random
        rng = random.Random(7)
        w.writeframes(bytes(RATE * 2) + b"".join(struct.pack("<h", int(rng.gauss(0, 3000))) for _ in range(RATE)))
    code, lines, _ = tune(tuner, quiet)
    check("silence and white noise give no note", code == 0 and lines == [], str(lines))

    # On a terminal, as a person sees it: one line redrawn in place, with the
    # name, the frequency, the cents and the needle.
    if shutil.which("tmux"):
        sine(path, 440.0 * 2 ** (10 / 1200), seconds=3)
        session = f"tunepitch-tune-{os.getpid()}"
        subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "80", "-y", "5",
                        f"{tuner} {path}; sleep 30"], check=True)
        screen = ""
        for _ in range(50):
            screen = subprocess.run(["tmux", "capture-pane", "-p", "-t", session], capture_output=True,
                                    text=True).stdout
            if "[" in screen:
                break
            subprocess.run(["sleep", "0.1"])
        subprocess.run(["tmux", "kill-session", "-t", session])
        line = next((l for l in screen.splitlines() if l.strip()), "")
        # A4 + 10 cents is 442.55 Hz; the needle two cells (5 cents each) right of the centre.
        check("the terminal shows one meter line",
              re.fullmatch(r"A4 +442\.5\d Hz +\+(9\.\d|10\.\d) c +\[-{10}\|-\*-{8}\]", line.strip()) is not None,
              repr(screen))
    else:
        print("skip the terminal: no tmux")

    # Bad input: a clear message on standard error and a non-zero exit.
    empty = os.path.join(directory, "empty.wav")
    with wave.open(empty, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
    truncated = os.path.join(directory, "truncated.wav")
    with open(path, "rb") as f:
        data = f.read()
    with open(truncated, "wb") as f:
        f.write(data[: len(data) // 2])
    text = os.path.join(directory, "notes.txt")
    with open(text, "w") as f:
        f.write("not audio\n" * 100)
    header_only = os.path.join(directory, "header.wav")
    with open(header_only, "wb") as f:
        f.write(data[:20])
    bad = [
        ("a missing file", [os.path.join(directory, "missing.wav")], None),
        ("an unreadable file", [directory], None),
        ("an unsupported format", [text], None),
        ("an empty file", [empty], None),
        ("a file truncated in its data", [truncated], None),
        ("a file truncated in its header", [header_only], None),
        ("a rate out of range", ["--rate", "1000", "--channels", "1", "-"], b""),
        ("a channel count out of range", ["--rate", "44100", "--channels", "0", "-"], b""),
        ("a reference pitch out of range", ["--a4", "500", path], None),
        ("an unknown option", ["--loud", path], None),
        ("standard input without its format", ["-"], b""),
    ]
    for what, args, stdin in bad:
        code, lines, err = tune(tuner, *args, stdin=stdin)
        check(f"{what} fails clearly", code != 0 and code < 128 and err.startswith("tunepitch-tune: ") and not lines,
              f"exit {code}, {err!r}")
    return failures


def main():
    args = sys.argv[1:]
    full = args[:1] == ["--accuracy"]
    if full:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    if shutil.which("fluidsynth") is None or not os.path.exists(SOUND_FONT):
        print("fluidsynth or the sound font is missing (Debian: fluidsynth, timgm6mb-soundfont): skipped")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as directory:
        if full:
            accuracy(args[0], directory)
        else:
            failures = lean(args[0], directory)
            sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
