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
            ({"transpose": -12}, "A3", 0.0)]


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


# (arguments, keyword arguments, the exception, words of its message)
BAD = [((np.zeros(100, np.float32), 7999), {}, ValueError, "sample rate"),
       ((np.zeros(100, np.float32), 384001), {}, ValueError, "sample rate"),
       ((np.zeros(100, np.float32), 44100), {"a4": 470.0}, ValueError, "a4"),
       ((np.zeros(100, np.float32), 44100), {"transpose": 13}, ValueError, "transpose"),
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
