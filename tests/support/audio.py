# SPDX-License-Identifier: MIT
"""Sounds for the tuner's tests and benchmark: notes of a General MIDI
sound font's recorded samples, played dry by fluidsynth (or, for freepats,
by timidity: 16-bit with its dither and noise shaping, dry or with its
default reverb and chorus), and
synthetic tones written as 32-bit float or 16-bit WAV; and
tunepitch-tune's output, parsed."""
import array
import math
import os
import shutil
import struct
import subprocess
import sys
import wave

FONTS = {"TimGM6mb": "/usr/share/sounds/sf2/TimGM6mb.sf2", "FluidR3": "/usr/share/sounds/sf2/FluidR3_GM.sf2",
         "MuseScore": "/usr/share/sounds/sf3/MuseScore_General.sf3", "freepats": "/etc/timidity/freepats.cfg"}
# The Debian package of each.
PACKAGES = {"TimGM6mb": "timgm6mb-soundfont", "FluidR3": "fluid-soundfont-gm",
            "MuseScore": "musescore-general-soundfont", "freepats": "freepats and timidity"}
NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
NOTE_SECONDS, GAP_SECONDS = 1.0, 0.8

# General MIDI program and usual range (MIDI notes) of each instrument.
INSTRUMENTS = {
    "piano": (0, 21, 108),         # A0 to C8
    "nylon guitar": (24, 40, 84),  # E2 to C6
    "steel guitar": (25, 40, 84),
    "bass": (33, 28, 55),          # fingered electric bass, E1 to G3
    "violin": (40, 55, 100),       # G3 to E7
    "cello": (42, 36, 76),         # C2 to E5
    "trumpet": (56, 54, 82),       # F#3 to A#5
    "clarinet": (71, 50, 91),      # D3 to G6
    "flute": (73, 60, 96),         # C4 to C7
    "choir": (52, 48, 79),         # choir aahs, C3 to G5
}


def name_of(note):
    return NAMES[note % 12] + str(note // 12 - 1)


def hz_of(note, cents=0.0):
    return 440.0 * 2 ** ((note - 69 + cents / 100) / 12)


def onset(i):
    """When the i-th note of a rendering starts, in seconds."""
    return GAP_SECONDS + i * (NOTE_SECONDS + GAP_SECONDS)


def have_fluidsynth(font="TimGM6mb"):
    player = "timidity" if font == "freepats" else "fluidsynth"
    return shutil.which(player) is not None and os.path.exists(FONTS[font])


def write_midi(path, program, notes, bend_cents=0.0):
    """A format-0 file: one note after another, each after a gap; the pitch
    wheel bent by `bend_cents` (the default range is 2 semitones), or, for
    a list of a bend per note, set to each note's bend 0.1 s before it."""
    ticks = 480  # per quarter note at 120 bpm: 960 ticks a second

    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.append((n & 0x7F) | 0x80)
            n >>= 7
        return bytes(reversed(out))

    def wheel(cents):
        bend = max(0, min(16383, round(8192 + 8192 * cents / 200)))
        return bytes([0xE0, bend & 0x7F, bend >> 7])

    per_note = isinstance(bend_cents, (list, tuple))
    events = vlq(0) + bytes([0xC0, program])
    if not per_note:
        events += vlq(0) + wheel(bend_cents)
    wait = int(2 * ticks * GAP_SECONDS)
    lead = int(2 * ticks * 0.1)
    for k, note in enumerate(notes):
        if per_note:
            events += vlq(wait - lead) + wheel(bend_cents[k]) + vlq(lead)
        else:
            events += vlq(wait)
        events += bytes([0x90, note, 100])
        events += vlq(int(2 * ticks * NOTE_SECONDS)) + bytes([0x80, note, 0])
    events += vlq(2 * ticks if per_note else ticks) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def render(directory, instrument, notes, font="TimGM6mb", rate=44100, bend_cents=0.0, gain=0.8, effects=False):
    """The notes rendered to a WAV file in `directory`, its path; with
    `effects` (freepats only), timidity's default reverb and chorus too."""
    program = INSTRUMENTS[instrument][0]
    stem = os.path.join(directory, f"{instrument}-{font}-{rate}{'-effects' if effects else ''}".replace(" ", "-"))
    write_midi(stem + ".mid", program, notes, bend_cents)
    if font == "freepats":
        # timidity as it comes (16-bit, its dither and noise shaping),
        # without chorus or reverb unless asked for.
        dry = [] if effects else ["-EFchorus=d", "-EFreverb=d"]
        subprocess.run(["timidity", "-c", FONTS[font], "-Ow", "-s", str(rate), *dry, "--preserve-silence",
                        "-o", stem + ".wav", stem + ".mid"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return stem + ".wav"
    # Dry: no chorus (which detunes copies of the sound) and no reverb.
    subprocess.run(["fluidsynth", "-ni", "-q", "-C", "0", "-R", "0", "-F", stem + ".wav", "-r", str(rate),
                    "-g", str(gain), FONTS[font], stem + ".mid"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return stem + ".wav"


def write_float_wav(path, samples, rate=44100, channels=1):
    data = array.array("f", samples)
    if data.itemsize != 4:
        raise RuntimeError("no 32-bit float array type")
    if struct.pack("=f", 1.0) != struct.pack("<f", 1.0):
        data.byteswap()
    raw = data.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(raw)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 3, channels, rate, rate * 4 * channels, 4 * channels, 32))
        f.write(b"data" + struct.pack("<I", len(raw)) + raw)


def write_pcm16_wav(path, samples, rate=44100):
    """Mono 16-bit WAV, rounded to the nearest step."""
    data = array.array("h", (max(-32768, min(32767, round(v * 32768))) for v in samples))
    if sys.byteorder == "big":
        data.byteswap()
    raw = data.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(raw)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16))
        f.write(b"data" + struct.pack("<I", len(raw)) + raw)


def read_mono(path):
    """A 16-bit WAV's samples, channels averaged, full scale 1, and its rate."""
    with wave.open(path) as w:
        channels, rate = w.getnchannels(), w.getframerate()
        pcm = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        pcm.byteswap()
    if channels == 1:
        return [v / 32768 for v in pcm], rate
    return [sum(pcm[i:i + channels]) / (32768 * channels) for i in range(0, len(pcm), channels)], rate


def tone(frequencies, seconds, rate, peak_db, harmonics=(1,), fade=0.005):
    """A sequence of tones, each `seconds` long after a gap: every listed
    harmonic of each frequency at equal amplitude, the sum peaking near
    `peak_db`, with short fades so that the onsets do not click."""
    peak = 10 ** (peak_db / 20) / len(harmonics)
    out = array.array("f")
    silence = array.array("f", [0.0]) * int(GAP_SECONDS * rate)
    n = int(seconds * rate)
    ramp = max(1, int(fade * rate))
    sin = math.sin
    for f in frequencies:
        out.extend(silence)
        sound = [0.0] * n
        for h in harmonics:
            if f * h < rate / 2:
                w = 2 * math.pi * f * h / rate
                sound = [s + peak * sin(w * i) for i, s in enumerate(sound)]
        for i in range(ramp):
            sound[i] *= i / ramp
            sound[n - 1 - i] *= i / ramp
        out.extend(array.array("f", sound))
    out.extend(silence)
    return out


def tune(tuner, *args, stdin=None):
    """tunepitch-tune's exit code, its output lines split into fields, and
    its standard error."""
    result = subprocess.run([tuner, *args], input=stdin, capture_output=True)
    lines = [line.split() for line in result.stdout.decode().splitlines()]
    return result.returncode, lines, result.stderr.decode()
