# SPDX-License-Identifier: MIT
"""track() and notes() on synthetic tones: names and cents at several
rates, the settings as the engine applies them, layouts and dtypes giving
the engine the same samples, threads in parallel, and bad arguments."""
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import audio  # tests/support
import tunepitch as tp


def tones(notes, rate, cents=0.0, peak_db=-12.0):
    return np.asarray(audio.tone([audio.hz_of(n, cents) for n in notes], 1.0, rate, peak_db), dtype=np.float32)


def held(track, i):
    """The display's names and cents from 0.2 s after the i-th onset to its end."""
    at = (track.times > audio.onset(i) + 0.2) & (track.times < audio.onset(i) + 1.0)
    return set(track.names[at]), track.cents[at]


# (rate, MIDI notes, detuning in cents)
RATES = [(8000, [45, 69], 0.0), (44100, [28, 60, 93], 13.0), (48000, [40, 81], -27.0), (96000, [52, 100], 5.0),
         (384000, [69], 0.0)]


@pytest.mark.parametrize("rate, notes, cents", RATES)
def test_tones_are_named_at_every_rate(rate, notes, cents):
    t = tp.track(tones(notes, rate, cents), rate)
    assert len(t.times) == len(t.hz) == len(t.names) == len(t.level) == len(t.midi)
    assert np.all(np.diff(t.times) == pytest.approx(t.hop / rate))
    for i, note in enumerate(notes):
        names, c = held(t, i)
        assert names == {audio.name_of(note)}
        assert np.all(np.abs(c - cents) < 0.5)
    silent = t.times < audio.onset(0)
    assert not t.sounding[silent].any() and set(t.names[silent]) == {""} and set(t.midi[silent]) == {-1}
    assert [n.name for n in tp.notes(tones(notes, rate, cents), rate)] == [audio.name_of(n) for n in notes]


# (settings, the name shown for A4 = 440 Hz, its cents)
SETTINGS = [({}, "A4", 0.0),
            ({"a4": 442.0}, "A4", 1200 * np.log2(440 / 442)),
            ({"transpose": 2}, "B4", 0.0),          # a B-flat instrument
            ({"transpose": 1}, "A#4", 0.0),
            ({"transpose": 1, "flats": True}, "Bb4", 0.0),
            ({"transpose": -12}, "A3", 0.0),
            ({"transpose": 14}, "B5", 0.0),          # a tenor saxophone
            ({"transpose": -24}, "A2", 0.0)]


@pytest.mark.parametrize("settings, name, cents", SETTINGS)
def test_settings_reach_the_engine(settings, name, cents):
    t = tp.track(tones([69], 44100), 44100, **settings)
    names, c = held(t, 0)
    assert names == {name}
    assert np.all(np.abs(c - cents) < 0.1)
    assert np.all(np.abs(t.hz[t.sounding] - 440.0) < 0.5)  # sounding Hz, never transposed


def test_layouts_give_the_engine_the_same_samples():
    rate = 22050
    y = tones([57, 64], rate)
    other = tones([62, 69], rate)
    base = tp.track(y, rate)
    # float64, a strided view, an unaligned view and two equal channels:
    # the same floats.
    frames = np.stack([y, y], axis=1)
    unaligned = np.frombuffer(b"\0" + y.tobytes(), np.float32, offset=1)
    for same in (y.astype(np.float64), np.repeat(y, 2)[::2], unaligned, frames, np.asfortranarray(frames),
                 np.stack([y, other, y], axis=1)[:, ::2]):
        t = tp.track(same, rate)
        assert np.array_equal(t.hz, base.hz) and np.array_equal(t.names, base.names)
    # Channels mixed as tunepitch-tune mixes them: their float sum over the count.
    two = np.stack([y, other], axis=1)
    mixed = tp.track(two, rate)
    assert np.array_equal(mixed.hz, tp.track((y + other) / np.float32(2), rate).hz)
    assert np.array_equal(tp.track(two, rate, channel=2).names, tp.track(other, rate).names)


def test_threads_give_what_one_thread_gives():
    rate = 44100
    inputs = [tones([n, n + 7], rate) for n in (40, 48, 55, 62, 69, 76, 83, 90)]
    alone = [tp.track(y, rate) for y in inputs]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda y: tp.track(y, rate), inputs * 2))
        lists = list(pool.map(lambda y: tp.notes(y, rate), inputs))
    for a, b in zip(alone * 2, together):
        assert np.array_equal(a.hz, b.hz) and np.array_equal(a.names, b.names) and np.array_equal(a.level, b.level)
    assert lists == [tp.notes(y, rate) for y in inputs]


# (settings, the tone's MIDI note and cents, the target shown, its MIDI
# note and cents from equal temperament, the string, the cents against
# it, the in-tune mark once held)
AGAINST = [({"instrument": "guitar"}, 64, -80.0, "E4", 64, 0.0, 1, -80.0, False),  # a high E 80 c flat
           ({"instrument": "guitar", "tuning": "drop-d"}, 38, 0.4, "D2", 38, 0.0, 6, 0.4, True),
           ({"tuning": "C2 G2 C3 G3 C4 E4"}, 43, -3.0, "G2", 43, 0.0, 5, -3.0, False),
           ({"instrument": "guitar", "capo": 2}, 66, 5.0, "F#4", 66, 0.0, 1, 5.0, False),
           ({"target": "A4"}, 70, 0.0, "A4", 69, 0.0, 0, 100.0, False),
           ({"target": 440.0, "transpose": 2, "flats": True}, 68, 0.0, "B4", 69, 0.0, 0, -100.0, False),
           ({"temperament": "just", "key": "C"}, 64, 1.955, "E4", 64, 1.955, 0, 0.0, True),  # a pure third over C
           ({"temperament": "meantone", "target": "E4"}, 64, -3.43, "E4", 64, -3.43, 0, 0.0, True),
           ({"in_tune": 0.2}, 69, 0.5, "A4", 69, 0.0, 0, 0.5, False)]


@pytest.mark.parametrize("settings, note, detune, target, target_midi, target_cents, string, cents, in_tune",
                         AGAINST)
def test_targets_reach_the_engine(settings, note, detune, target, target_midi, target_cents, string, cents,
                                  in_tune):
    t = tp.track(tones([note], 44100, detune), 44100, **settings)
    at = (t.times > audio.onset(0) + 0.5) & (t.times < audio.onset(0) + 1.0)  # held past the mark's 0.3 s
    assert set(t.target[at]) == {target}
    assert np.all(np.abs(t.cents[at] - cents) < 0.1)
    assert np.all(np.abs(1200 * np.log2(t.target_hz[at] / audio.hz_of(target_midi)) - target_cents) < 0.02)
    assert set(t.string[at]) == {string} and set(t.in_tune[at]) == {in_tune}
    assert set(t.target[~t.sounding]) == {""}


# (arguments, keyword arguments, the exception, words of its message)
BAD = [((np.zeros(100, np.float32), 7999), {}, ValueError, "sample rate"),
       ((np.zeros(100, np.float32), 384001), {}, ValueError, "sample rate"),
       ((np.zeros(100, np.float32), 44100), {"a4": 470.0}, ValueError, "a4"),
       ((np.zeros(100, np.float32), 44100), {"transpose": 25}, ValueError, "transpose"),
       ((np.zeros(100, np.float32), 44100), {"instrument": "kazoo"}, ValueError, "no such instrument"),
       ((np.zeros(100, np.float32), 44100), {"instrument": "guitar", "tuning": "open-x"}, ValueError, "nor notes"),
       ((np.zeros(100, np.float32), 44100), {"tuning": "E2 H2"}, ValueError, "byte 3"),
       ((np.zeros(100, np.float32), 44100), {"instrument": "guitar", "capo": 13}, ValueError, "capo"),
       ((np.zeros(100, np.float32), 44100), {"capo": 2}, ValueError, "needs an instrument"),
       ((np.zeros(100, np.float32), 44100), {"target": "H4"}, ValueError, "not a note"),
       ((np.zeros(100, np.float32), 44100), {"target": 0.5}, ValueError, "1 Hz to 20 kHz"),
       ((np.zeros(100, np.float32), 44100), {"temperament": "mean"}, ValueError, "no such temperament"),
       ((np.zeros(100, np.float32), 44100), {"key": "D"}, ValueError, "without a temperament"),
       ((np.zeros(100, np.float32), 44100), {"in_tune": 0.0}, ValueError, "in_tune"),
       ((np.zeros(100, np.int16), 44100), {}, TypeError, "float32 or float64"),
       ((np.zeros((10, 2, 2), np.float32), 44100), {}, ValueError, "2-D"),
       ((np.zeros((10, 2), np.float32), 44100), {"channel": 3}, ValueError, "2 channels")]


@pytest.mark.parametrize("arguments, keywords, error, words", BAD)
def test_bad_arguments(arguments, keywords, error, words):
    with pytest.raises(error, match=words):
        tp.track(*arguments, **keywords)


def test_no_samples_no_analysis():
    t = tp.track(np.zeros(0, np.float32), 44100)
    assert len(t.times) == 0 and tp.notes(np.zeros(0, np.float32), 44100) == []


def test_samples_are_not_copied():
    # numpy reports its buffers to tracemalloc: a copy of the samples, or
    # their conversion to float32, would take at least a float32 per frame.
    import tracemalloc
    rate, frames = 44100, 44100 * 20
    mono = np.zeros(frames, np.float32)
    for y in (mono, np.zeros((frames, 2)), np.zeros((2, frames), np.float32).T, np.zeros(2 * frames)[::2]):
        tracemalloc.start()
        tp.track(y, rate)
        peak = tracemalloc.get_traced_memory()[1]
        tracemalloc.stop()
        assert peak < frames, (y.dtype, y.shape, peak)
