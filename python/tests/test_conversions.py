# SPDX-License-Identifier: MIT
"""The fifteen conversions under their Python names: the rows the C
library's own tests and README hold, failures as ValueError, and arrays
element by element equal to the library called through ctypes."""
import ctypes
import math
import os

import numpy as np
import pytest

import tunepitch as tp

# (function, arguments, expected); a type of exception where the library fails.
# fmt: off
ROWS = [
    (tp.version, (), 1.0),
    (tp.snap, (441.3,), ("A4", 440.0)),
    (tp.snap, (261.0,), ("C4", 261.6256)),
    (tp.snap, (466.16,), ("A#4", 29.1352 * 16)),   # sharps only
    (tp.snap, (16744.0,), ("C10", 32.7032 * 512)),
    (tp.snap, (15.89,), ValueError),             # below the lowest pitch
    (tp.snap, (math.nan,), ValueError),
    (tp.snap, (-440.0,), ValueError),
    (tp.snap_hz, (32.0,), 32.7032),              # a flat C snaps to that C
    (tp.snap_name, (65.4064,), "C2"),
    (tp.name_to_hz, ("A4",), 440.0001201099854),
    (tp.name_to_hz, ("Ax4",), 440.0001201099854),  # any other middle character is natural
    (tp.name_to_hz, ("H4",), ValueError),
    (tp.name_to_hz, ("C#-1",), ValueError),
    (tp.name_to_hz, ("",), ValueError),
    (tp.pitch_to_hz, ("C", None, 4), 261.6256103515625),
    (tp.pitch_to_hz, ("c", " ", 4), 261.6256103515625),
    (tp.pitch_to_hz, ("C", None, -1), 8.175800323486328),
    (tp.pitch_to_hz, ("C", None, 2 ** 31 - 1), math.inf),
    (tp.pitch_to_hz, ("C", None, -2 ** 31), 0.0),   # underflow, not a failure
    (tp.pitch_to_hz, ("A", "x", 4), ValueError),
    (tp.pitch_to_hz, (321, None, 4), ValueError),  # not a byte: would wrap to 65, 'A'
    (tp.pitch_to_hz, ("C", None, 2 ** 31), ValueError),  # not a C int
    (tp.name_to_midi, ("C4",), 60),
    (tp.name_to_midi, ("C-1",), 24),             # read as C1
    (tp.name_to_midi, ("Q4",), ValueError),
    (tp.pitch_to_midi, ("B", "#", 3), 60),
    (tp.pitch_to_midi, ("C", None, -1), 0),      # the failure value is also C-1
    (tp.pitch_to_midi, ("B", "#", -2), 0),
    (tp.pitch_to_midi, ("C", None, -2), -12),
    (tp.pitch_to_midi, ("G", None, 178956969), 2 ** 31 - 1),
    (tp.pitch_to_midi, ("G", "#", 178956969), ValueError),  # INT_MAX + 1
    (tp.pitch_to_midi, ("H", None, 4), ValueError),
    (tp.midi_to_name, (61,), "C#4"),
    (tp.midi_to_name, (0,), "C-1"),
    (tp.midi_to_name, (-1,), ValueError),
    (tp.midi_to_name, (2 ** 31 - 1,), ValueError),
    (tp.midi_to_midi_name, (0,), "C0"),
    (tp.midi_to_midi_name, (127,), "G10"),
    (tp.pitch_to_midi_name, ("B", "b", 3), "Bb4"),
    (tp.pitch_to_midi_name, ("A", None, 9), "A10"),
    (tp.pitch_to_midi_name, ("A", None, 9999), ValueError),
    (tp.midi_pitch_to_name, ("C", "#", 0), "C#-1"),
    (tp.midi_pitch_to_name, ("A", None, 5), "A4"),
    (tp.midi_pitch_to_name, ("A", "x", 5), ValueError),
    (tp.name_to_midi_name, ("a#4",), "A#5"),
    (tp.name_to_midi_name, ("A 4",), "A 5"),
    (tp.name_to_midi_name, ("C-1",), "C-2"),
    (tp.name_to_midi_name, ("Ac4",), ValueError),
    (tp.letter, ("a#4",), "A"),
    (tp.letter, ("x#4",), ValueError),
    (tp.modifier, ("a#4",), "#"),
    (tp.modifier, ("A04",), "0"),                # a digit, and also the failure value
    (tp.modifier, ("A4",), ""),
    (tp.modifier, ("Ac4",), ValueError),
    (tp.octave, ("a#4",), 4),
    (tp.octave, ("A0",), 0),                     # octave 0, and also the failure value
    (tp.octave, ("A#x",), ValueError),
    (tp.octave, ("A\0" "4",), ValueError),        # the library would read "A"
]
# fmt: on


@pytest.mark.parametrize("function, arguments, expected", ROWS,
                         ids=[f"{f.__name__}{a!r}" for f, a, _ in ROWS])
def test_rows(function, arguments, expected):
    if isinstance(expected, type):
        with pytest.raises(expected) as raised:
            function(*arguments)
        assert str(raised.value), "an error says why"
        return
    got = function(*arguments)
    if isinstance(expected, tuple):
        assert got[0] == expected[0] and got[1] == pytest.approx(expected[1], rel=1e-12)
    elif isinstance(expected, float):
        assert got == pytest.approx(expected, rel=1e-12) if expected not in (0.0, math.inf) else got == expected
    else:
        assert got == expected


def library():
    """The library the package loads, through ctypes: the reference."""
    lib = ctypes.CDLL(os.path.join(os.path.dirname(tp.__file__), "libtunepitch.so.1"))
    for name, res, arg in [("convertApproxFreqToPitchFreq", ctypes.c_double, ctypes.c_double),
                           ("convertApproxFreqToPitchString", ctypes.c_char_p, ctypes.c_double),
                           ("convertMidiNoteToPitchString", ctypes.c_char_p, ctypes.c_int),
                           ("convertMidiNoteToMidiPitchString", ctypes.c_char_p, ctypes.c_int)]:
        getattr(lib, name).restype, getattr(lib, name).argtypes = res, [arg]
    return lib


def test_arrays_are_the_library_element_by_element():
    lib = library()
    # Every pitch's neighbourhood from the lowest to C10, a 2-D shape kept.
    f = np.geomspace(15.9, 17000.0, 4000).reshape(40, 100)
    names, hz = tp.snap(f)
    assert names.shape == hz.shape == f.shape
    assert [n for n in names.flat] == [lib.convertApproxFreqToPitchString(v).decode() for v in f.flat]
    assert list(hz.flat) == [lib.convertApproxFreqToPitchFreq(v) for v in f.flat]
    assert list(tp.snap_hz(f.astype(np.float32)).flat) == [lib.convertApproxFreqToPitchFreq(v)
                                                            for v in f.astype(np.float32).flat]
    midi = np.arange(0, 133, dtype=np.int64)
    assert list(tp.midi_to_name(midi)) == [lib.convertMidiNoteToPitchString(int(n)).decode() for n in midi]
    assert list(tp.midi_to_midi_name(midi[::-1])) == [lib.convertMidiNoteToMidiPitchString(int(n)).decode()
                                                      for n in midi[::-1]]
    assert tp.snap_name(np.array([])).shape == (0,)


# (function, array, the index named in the error)
ARRAY_ERRORS = [
    (tp.snap, [440.0, 0.0, 10.0], 1),
    (tp.snap_hz, np.array([[440.0, 880.0], [np.inf, 1.0]]), 2),
    (tp.midi_to_name, np.array([60, 61, -3]), 2),
    (tp.midi_to_midi_name, np.array([60, 2 ** 40]), None),  # beyond a C int
]


@pytest.mark.parametrize("function, values, index", ARRAY_ERRORS)
def test_array_errors_name_the_element(function, values, index):
    with pytest.raises(ValueError) as raised:
        function(values)
    if index is not None:
        assert f"element {index}," in str(raised.value)
    with pytest.raises(TypeError):
        tp.midi_to_name(np.array([60.0]))
