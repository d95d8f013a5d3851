# SPDX-License-Identifier: MIT
"""tunepitch: musical pitch conversions, and the tuner engine on arrays.

The conversions are the C library's fifteen functions (include/tunepitch.h
in the sources) under Python names; where the library returns its failure
value, they raise ValueError with the reason its header gives.  The
numeric ones (snap, snap_name, snap_hz, midi_to_name, midi_to_midi_name)
also take numpy arrays and work element by element.

track() runs the tuner engine over samples and gives its display at every
analysis; notes() gives the notes that `tunepitch-tune --list` lists;
strum() reads every string of an instrument at once, as strum mode does.

Every function may be called from any thread: the library keeps no shared
state, each call of track(), notes() or strum() has its own engine, and
they run it without the GIL.
"""
import math
from dataclasses import dataclass

import numpy as np

from . import _tunepitch as _c

__all__ = ["version", "snap", "snap_name", "snap_hz", "name_to_hz", "name_to_midi", "name_to_midi_name",
           "pitch_to_hz", "pitch_to_midi", "pitch_to_midi_name", "midi_pitch_to_name", "midi_to_name",
           "midi_to_midi_name", "letter", "modifier", "octave", "track", "Track", "notes", "Note", "strum",
           "Strum"]

_ERR = b"err"
_INT_MIN, _INT_MAX = -(2 ** 31), 2 ** 31 - 1
_NO_PITCH = ("no pitch: the library names none below 15.89273 Hz, for zero, negative, NaN or infinite "
             "frequencies, exactly on the boundary between two pitches, or where the name would exceed four "
             "characters")


def _name(text):
    """A name argument as the library reads it: bytes, a str as UTF-8."""
    if isinstance(text, str):
        text = text.encode()
    if not isinstance(text, bytes):
        raise TypeError(f"a pitch name is a str or bytes, not {type(text).__name__}")
    if b"\0" in text:
        raise ValueError(f"{text!r}: a pitch name holds no NUL")
    return text


def _mod(modifier):
    """None, '' and ' ' are natural, as 0 and ' ' are to the library."""
    return 0 if modifier in (None, "", b"") else modifier


def _int(value, what):
    if not -2 ** 31 <= value < 2 ** 31:
        raise ValueError(f"{what} {value} does not fit in a C int")
    return int(value)


def _array(x):
    return isinstance(x, np.ndarray) or isinstance(x, (list, tuple))


def _first_bad(values, bad):
    i = np.flatnonzero(bad)[0]
    return np.asarray(values).reshape(-1)[i], i


def _names(raw, shape):
    return np.frombuffer(raw, dtype="S4").astype("U4").reshape(shape)


def version():
    """The interface version, 1.0."""
    return _c.getTunerBundleVersionNumber()


def snap_hz(frequency):
    """The frequency of the equal-tempered pitch nearest to `frequency`
    (Hz): snap_hz(441.3) is 440.0.  Element by element on an array.
    ValueError where there is no pitch."""
    if _array(frequency):
        f = np.asarray(frequency, dtype=np.float64)
        out = _c.snapFrequencies(f)
        if np.any(out == 0.0):
            v, i = _first_bad(f, out == 0.0)
            raise ValueError(f"element {i}, {v!r} Hz: {_NO_PITCH}")
        return out
    out = _c.convertApproxFreqToPitchFreq(float(frequency))
    if out == 0.0:
        raise ValueError(f"{frequency!r} Hz: {_NO_PITCH}")
    return out


def snap_name(frequency):
    """The name, with sharps, of the pitch nearest to `frequency` (Hz):
    snap_name(441.3) is "A4".  Element by element on an array (of str).
    ValueError where there is no pitch."""
    if _array(frequency):
        f = np.asarray(frequency, dtype=np.float64)
        out = _names(_c.snapNames(f), f.shape)
        if np.any(out == ""):
            v, i = _first_bad(f, out == "")
            raise ValueError(f"element {i}, {v!r} Hz: {_NO_PITCH}")
        return out
    out = _c.convertApproxFreqToPitchString(float(frequency))
    if not out:
        raise ValueError(f"{frequency!r} Hz: {_NO_PITCH}")
    return out.decode()


def snap(frequency):
    """(name, Hz) of the pitch nearest to `frequency`: snap(441.3) is
    ("A4", 440.0); on an array, (names, frequencies) as two arrays."""
    return snap_name(frequency), snap_hz(frequency)


def name_to_hz(name):
    """The frequency of a pitch name, read strictly: two characters
    (letter, octave digit) or three (letter, modifier, digit; a middle
    character other than '#' and 'b' is natural).  name_to_hz("A4") is
    440.0001201099854.  ValueError where the library reads no pitch."""
    out = _c.convertPitchStringToFreq(_name(name))
    if out == 0.0:
        raise ValueError(f"{name!r}: not a pitch name (two characters, letter A to G and octave digit, or three "
                         "with a modifier between)")
    return out


def name_to_midi(name):
    """The MIDI note of a pitch name, read as name_to_hz() reads it:
    name_to_midi("C4") is 60."""
    out = _c.convertPitchStringToMidiNote(_name(name))
    if out == 0:  # the strict grammar's octaves 0..9 never reach MIDI note 0
        raise ValueError(f"{name!r}: not a pitch name (two characters, letter A to G and octave digit, or three "
                         "with a modifier between)")
    return out


def name_to_midi_name(name):
    """A pitch name rewritten in MIDI-pitch numbering (octave + 1), read
    leniently: "A4" gives "A5", "a#4" "A#5".  ValueError where the library
    gives none."""
    out = _c.convertPitchStringToMidiPitchString(_name(name))
    if out == _ERR:
        raise ValueError(f"{name!r}: not a name the library rewrites (a letter A to G, then a digit or a middle "
                         "character up to 'b' and a digit), or the result would exceed four characters")
    return out.decode()


def _pitch_reason(letter, modifier):
    return (f"({letter!r}, {modifier!r}): the letter must be A to G (either case) and the modifier None, '', ' ', "
            "'#' or 'b'")


def _valid_pitch(letter, modifier):
    # The library's own judgement of the letter and modifier: a middle octave
    # has a frequency exactly when they are valid.
    return _c.convertPitchToFreq(letter, _mod(modifier), 4) != 0.0


def pitch_to_hz(letter, modifier, octave):
    """The frequency of (letter, modifier, octave) in pitch numbering:
    pitch_to_hz("C", None, 4) is 261.6256103515625.  Every octave scales by
    a power of two (large ones give inf, very negative ones 0.0)."""
    octave = _int(octave, "octave")
    if not _valid_pitch(letter, modifier):
        raise ValueError(_pitch_reason(letter, modifier))
    return _c.convertPitchToFreq(letter, _mod(modifier), octave)


def pitch_to_midi(letter, modifier, octave):
    """The MIDI note 12 (octave + 1) + semitone: pitch_to_midi("B", "#", 3)
    is 60.  ValueError for a bad letter or modifier, or a number that does
    not fit in a C int."""
    octave = _int(octave, "octave")
    if not _valid_pitch(letter, modifier):
        raise ValueError(_pitch_reason(letter, modifier))
    out = _c.convertPitchToMidiNote(letter, _mod(modifier), octave)
    # 0 is also C-1 (and B#-2): the library's failure value is a real note,
    # told apart by the pitch's own frequency, within a quarter tone of C-1's.
    hz = _c.convertPitchToFreq(letter, _mod(modifier), octave)
    if out == 0 and not (hz > 0.0 and abs(math.log2(hz / _c.convertPitchToFreq("C", 0, -1))) < 1 / 24):
        raise ValueError(f"({letter!r}, {modifier!r}, {octave}): the MIDI note does not fit in a C int")
    return out


def pitch_to_midi_name(letter, modifier, octave):
    """The MIDI-pitch name (octave + 1) of a pitch: ("B", "b", 3) gives
    "Bb4"; the modifier is written as given."""
    out = _c.convertPitchToMidiPitch(letter, _mod(modifier), _int(octave, "octave"))
    if out == _ERR:
        raise ValueError(_pitch_reason(letter, modifier) + ", and the name must fit in four characters")
    return out.decode()


def midi_pitch_to_name(letter, modifier, octave):
    """The pitch name (octave - 1) of a pitch in MIDI-pitch numbering:
    ("A", None, 5) gives "A4"; octaves at or below 0 are written -1."""
    out = _c.convertMidiPitchToPitch(letter, _mod(modifier), _int(octave, "octave"))
    if out == _ERR:
        raise ValueError(_pitch_reason(letter, modifier) + ", and the name must fit in four characters")
    return out.decode()


def _midi_names(note, scalar, over_array, what):
    if _array(note):
        n = np.asarray(note)
        if n.dtype.kind not in "iu":
            raise TypeError(f"MIDI notes are integers, not {n.dtype}")
        if n.size and (n.min() < _INT_MIN or n.max() > _INT_MAX):
            raise ValueError("a MIDI note does not fit in a C int")
        out = _names(over_array(n.astype(np.int32)), n.shape)
        if np.any(out == "err"):
            v, i = _first_bad(n, out == "err")
            raise ValueError(f"element {i}, MIDI note {v}: no {what}: negative, or the name would exceed four "
                             "characters")
        return out
    out = scalar(_int(note, "MIDI note"))
    if out == _ERR:
        raise ValueError(f"MIDI note {note}: no {what}: negative, or the name would exceed four characters")
    return out.decode()


def midi_to_name(note):
    """The pitch name of a MIDI note, with sharps: 60 gives "C4", 0 "C-1".
    Element by element on an integer array."""
    return _midi_names(note, _c.convertMidiNoteToPitchString, _c.midiNames, "pitch name")


def midi_to_midi_name(note):
    """The MIDI-pitch name of a MIDI note: 60 gives "C5", 0 "C0".  Element
    by element on an integer array."""
    return _midi_names(note, _c.convertMidiNoteToMidiPitchString, _c.midiPitchNames, "MIDI-pitch name")


def letter(name):
    """The capital letter of a name ("a4" gives "A")."""
    out = _c.pitchClassFromPitchString(_name(name))
    if out == b"0":
        raise ValueError(f"{name!r}: the first character is not a letter A to G")
    return out.decode()


def modifier(name):
    """The middle character of a three-character name ("A#4" gives "#",
    "A 4" " "), or "" for a two-character one ("A4"), as the library's
    lenient test reads it."""
    b = _name(name)
    out = _c.modifierFromPitchString(b)
    # '0' is the library's failure value and also a middle digit ("A04"):
    # the name is one the library reads when it rewrites it.
    if out == b"0" and len(b) == 3 and _c.convertPitchStringToMidiPitchString(b) != _ERR:
        return "0"
    if out == b"0" and len(b) == 2 and _c.pitchClassFromPitchString(b) != b"0":
        return ""
    if out == b"0":
        raise ValueError(f"{name!r}: not a name of two or three characters with a letter A to G and a middle "
                         "character up to 'b'")
    return out.decode("latin-1")


def octave(name):
    """The octave digit of a two- or three-character name ("A#4" gives 4)."""
    b = _name(name)
    out = _c.octaveFromPitchString(b)
    # 0 is also the failure value: octave 0 is a real one when the name ends
    # in the digit 0 and starts with a letter.
    if out == 0 and not (len(b) in (2, 3) and b.endswith(b"0") and _c.pitchClassFromPitchString(b) != b"0"):
        raise ValueError(f"{name!r}: not a name of two or three characters, a letter A to G first and an octave "
                         "digit last")
    return out


# ---- The tracker ----

@dataclass(frozen=True)
class Track:
    """The engine's display after each analysis, one element an analysis:
    `times` (s of audio up to the analysis's end), `hz` (measured,
    sounding), `cents` (against the target), `midi` (the written note, -1
    with none), `names` ("" with none), `level` (dBFS), `sounding`, `notes`
    (notes begun so far), `target` (the target's written name, "" with no
    note), `target_hz` (its sounding Hz), `string` (string mode's string, 1
    the last written, else 0), `in_tune` (the in-tune mark) and the `hop`
    between analyses in samples.  With no note hz, cents and target_hz are
    0."""
    times: np.ndarray
    hz: np.ndarray
    cents: np.ndarray
    midi: np.ndarray
    names: np.ndarray
    level: np.ndarray
    sounding: np.ndarray
    notes: np.ndarray
    target: np.ndarray
    target_hz: np.ndarray
    string: np.ndarray
    in_tune: np.ndarray
    hop: int


@dataclass(frozen=True)
class Note:
    """A row of `tunepitch-tune --list`: onset `time` (s), `name`, `midi`,
    median `hz` and `cents` over the note, and its loudest `level` (dBFS)."""
    time: float
    name: str
    midi: int
    hz: float
    cents: float
    level: float


def _samples(y):
    y = np.asarray(y)
    if y.dtype not in (np.float32, np.float64):
        raise TypeError(f"samples are float32 or float64, full scale +-1, not {y.dtype}")
    return y


def track(y, sr, *, a4=440.0, transpose=0, flats=False, channel=0, instrument=None, tuning=None, capo=0,
          target=None, temperament=None, key=None, in_tune=_c.IN_TUNE_CENTS):
    """The tuner engine over samples `y` at `sr` Hz: a Track.

    `y` is float32 or float64, full scale +-1: 1-D, or 2-D with a column per
    channel (frames, channels) as soundfile reads them, which are mixed as
    tunepitch-tune mixes them (their mean, in float32), or with `channel`
    (from 1) one of them.  A 1-D float32 array with unit stride is read in
    place; anything else goes through a buffer of one hop.  `a4` is the
    reference (415 to 466 Hz), `transpose` the written pitch's shift in
    semitones (-24 to 24: 2 for a B-flat instrument), `flats` names with
    flats.

    What the cents are against: `target`, a note name ("A4") or a sounding
    frequency in Hz, up to an octave away; else string mode with
    `instrument` ("guitar") and its `tuning` (a name, "drop-d", or notes,
    "D2 A2 D3 G3 B3 E4"; `tuning` alone takes notes), raised by `capo`
    semitones; else the named note.  `temperament` ("just", "meantone", ...)
    in `key` (a note letter, default C) moves every target.  `in_tune` is
    the in-tune mark's range in cents.  A bad value raises ValueError.  The
    GIL is released while the engine runs."""
    target_hz = 0.0
    if target is not None and not isinstance(target, str):
        target_hz, target = float(target), None
    t = _c.track(_samples(y), float(sr), float(a4), int(transpose), bool(flats), int(channel), instrument or "",
                 tuning or "", int(capo), target or "", target_hz, temperament or "", key or "", float(in_tune))
    width = f"S{_c.NAME_BYTES}"
    names = np.frombuffer(t["names"], dtype=width).astype(f"U{_c.NAME_BYTES}")
    targets = np.frombuffer(t["target"], dtype=width).astype(f"U{_c.NAME_BYTES}")
    return Track(times=t["times"], hz=t["hz"], cents=t["cents"], midi=t["midi"], names=names, level=t["level"],
                 sounding=t["sounding"], notes=t["notes"], target=targets, target_hz=t["target_hz"],
                 string=t["string"], in_tune=t["in_tune"], hop=t["hop"])


def notes(y, sr=None, *, a4=440.0, transpose=0, flats=False, channel=0):
    """The notes that `tunepitch-tune --list` lists, as a list of Note:
    of samples `y` at `sr` Hz (as track() takes them), or of the audio file
    at path `y` (read with soundfile as float32, as the command line reads
    it; then no `sr`)."""
    if isinstance(y, (str, bytes)) or hasattr(y, "__fspath__"):
        if sr is not None:
            raise TypeError("a file's rate is its own: give no sr")
        import soundfile
        path = y
        y, sr = soundfile.read(path, dtype="float32", always_2d=True)
        if y.shape[1] > _c.MAX_CHANNELS:
            raise ValueError(f"{path}: more than {_c.MAX_CHANNELS} channels")
    elif sr is None:
        raise TypeError("samples need their rate, sr")
    rows = _c.notes(_samples(y), float(sr), float(a4), int(transpose), bool(flats), int(channel))
    return [Note(t, n, m, h, c, l) for t, n, m, h, c, l in rows]


# ---- Strum mode ----

_STRUM_MODES = {"auto": _c.STRUM_AUTO, "one": _c.STRUM_ONE, "all": _c.STRUM_ALL}


@dataclass(frozen=True)
class Strum:
    """Strum mode's display after each analysis: a row an analysis, a
    column a string, as the tuning writes them (thickest first).

    Per analysis: `times` (s of audio up to the analysis's end), `onsets`
    (s up to the latest onset, 0 before the first), `strummed` (the latest
    onset set two or more strings sounding), `show_all` (a front end shows
    every string: after a strum in mode "auto", always in "all", never in
    "one"; else the one-note display) and `strums` (onsets so far that set
    a string sounding).  Per analysis and string: `sounding`, and `hz`
    (its fundamental partial), `cents` (against its target, -100 to +100)
    and `level` (dBFS), all three NaN where the string is not heard.  Per
    string: `strings` (numbers as players count, 1 the last written),
    `targets` (names), `target_midi` and `target_hz` (equal-tempered at
    the reference).  `hop` is the samples between analyses."""
    times: np.ndarray
    onsets: np.ndarray
    strummed: np.ndarray
    show_all: np.ndarray
    strums: np.ndarray
    sounding: np.ndarray
    hz: np.ndarray
    cents: np.ndarray
    level: np.ndarray
    strings: np.ndarray
    targets: np.ndarray
    target_midi: np.ndarray
    target_hz: np.ndarray
    hop: int


def strum(y, sr, *, instrument="guitar", tuning=None, capo=0, a4=440.0, mode="auto", channel=0):
    """Strum mode's reader over samples `y` at `sr` Hz: a Strum.

    `y` is taken as track() takes it (channels mixed, or `channel` from 1).
    The strings are an `instrument`'s (its usual tuning, or `tuning` by
    name, "drop-d"), or notes written thickest first ("D2 A2 D3 G3 B3
    E4", with any instrument or None), raised by `capo` semitones; each
    from A0 to E6.  `a4` is the reference (415 to 466 Hz; the targets are
    equal-tempered), and `mode` "auto" (all strings after a strum, one
    note after a string alone), "one" or "all" sets `show_all`.  A bad
    value raises ValueError.  The GIL is released while the reader runs."""
    if mode not in _STRUM_MODES:
        raise ValueError(f"mode {mode!r}: one of " + ", ".join(map(repr, _STRUM_MODES)))
    s = _c.strum(_samples(y), float(sr), float(a4), int(channel), instrument or "", tuning or "", int(capo),
                 _STRUM_MODES[mode])
    midi = s["target_midi"]
    return Strum(times=s["times"], onsets=s["onsets"], strummed=s["strummed"], show_all=s["show_all"],
                 strums=s["strums"], sounding=s["sounding"], hz=s["hz"], cents=s["cents"], level=s["level"],
                 strings=s["strings"], targets=midi_to_name(midi), target_midi=midi, target_hz=s["target_hz"],
                 hop=s["hop"])
