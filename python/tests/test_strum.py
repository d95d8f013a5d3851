# SPDX-License-Identifier: MIT
"""strum() on synthetic strums of stretched plucks: every string read
within a cent, a string not played not heard, the view a mode shows, and
bad settings refused with the reason."""
import numpy as np
import pytest

import tunepitch as tp

B = 1e-4  # the strings' inharmonicity


def pluck(f0, seconds, rate, peak=0.05):
    """Partials n f0 sqrt(1 + B n^2) up to 4 kHz at peak / n, the higher
    dying sooner."""
    t = np.arange(int(seconds * rate)) / rate
    out = np.zeros_like(t)
    for n in range(1, int(4000 / f0) + 1):
        out += peak / n * np.exp(-(1 + 0.4 * n) * t) * np.sin(2 * np.pi * n * f0 * np.sqrt(1 + B * n * n) * t + 0.9 * n)
    return out


def strum(hz, rate, seconds=2.0, at=0.1, gap=0.012):
    """Strings plucked `gap` apart from `at`, lowest first (0 Hz: not played)."""
    out = np.zeros(int(seconds * rate))
    for k, f in enumerate(hz):
        if f:
            start = int((at + gap * k) * rate)
            out[start:] += pluck(f, seconds, rate)[:len(out) - start]
    return out.astype(np.float32)


def hz_of(midi, cents=0.0, a4=440.0):
    return a4 * 2 ** ((midi - 69 + cents / 100) / 12)


# (rate, settings, each string's detune in cents, thickest first, None
# where it is not played)
STRUMS = [(44100, {}, [-20, 30, -80, 10, 15, -30]),
          (48000, {"tuning": "drop-d", "a4": 442.0}, [-30, -10, 20, -80, 5, -5]),
          (44100, {"instrument": "guitar", "capo": 2}, [10, -10, 20, 0, None, -5]),
          (22050, {"instrument": "bass"}, [10, -30, 20, -15]),
          (44100, {"instrument": None, "tuning": "G2 D3 A3 E4"}, [25, -15, 5, 30])]


@pytest.mark.parametrize("rate, settings, detunes", STRUMS)
def test_every_string_within_a_cent(rate, settings, detunes):
    s = tp.strum(np.zeros(rate, np.float32), rate, **settings)  # the targets alone
    a4 = settings.get("a4", 440.0)
    played = [hz_of(m, c or 0.0, a4) if c is not None else 0.0 for m, c in zip(s.target_midi, detunes)]
    s = tp.strum(strum(played, rate), rate, **settings)
    assert list(s.strings) == list(range(len(detunes), 0, -1))
    assert np.allclose(s.target_hz, [hz_of(m, 0.0, a4) for m in s.target_midi])
    assert list(s.targets) == [tp.midi_to_name(m) for m in s.target_midi]
    assert np.all(np.diff(s.times) == pytest.approx(s.hop / rate))
    later = s.times > 0.6  # each string's window and spread past the last pluck
    assert later.sum() > 50 and s.strummed[later].all() and s.show_all[later].all() and s.strums[-1] == 1
    for k, cents in enumerate(detunes):
        if cents is None:
            assert not s.sounding[later, k].any() and np.isnan(s.cents[later, k]).all()
            continue
        assert s.sounding[later, k].all(), f"string {s.strings[k]}"
        # Against its fundamental partial, which B raises by 1200 log2 sqrt(1 + B) = 0.087 c.
        partial = 1200 * np.log2(s.hz[later, k] / (played[k] * np.sqrt(1 + B)))
        assert np.abs(partial).max() < 1.0, f"string {s.strings[k]}"
        assert np.allclose(s.cents[later, k], 1200 * np.log2(s.hz[later, k] / s.target_hz[k]))
    before = s.times < 0.1
    assert not s.sounding[before].any() and np.isnan(s.hz[before]).all() and not s.show_all[before].any()


# (mode, whether every string shows after a strum, after one string alone)
MODES = [("auto", True, False), ("all", True, True), ("one", False, False)]


@pytest.mark.parametrize("mode, after_strum, after_one", MODES)
def test_the_mode_sets_the_view(mode, after_strum, after_one):
    rate = 44100
    six = [hz_of(m) for m in (40, 45, 50, 55, 59, 64)]
    sound = np.concatenate([strum(six, rate, 1.5), strum([0, 0, hz_of(50)], rate, 1.5)])
    s = tp.strum(sound, rate, mode=mode)
    strummed, alone = (s.times > 0.8) & (s.times < 1.4), s.times > 2.3
    assert s.strummed[strummed].all() and not s.strummed[alone].any()
    assert set(s.show_all[strummed]) == {after_strum} and set(s.show_all[alone]) == {after_one}
    assert s.sounding[alone, 2].all() and s.strums[-1] == 2


# (settings, words of the reason)
BAD = [({"instrument": "kazoo"}, "no such instrument"),
       ({"tuning": "open-x"}, "not a tuning of guitar nor notes"),
       ({"instrument": None, "tuning": "E2 H2"}, "byte 3"),
       ({"instrument": None}, "strings of an instrument or a tuning"),
       ({"instrument": None, "tuning": "G0 D1"}, "string 2 is MIDI 19: strum mode reads strings from A0 to E6"),
       ({"capo": 13}, "capo"),
       ({"a4": 400.0}, "a4"),
       ({"mode": "sometimes"}, "mode 'sometimes'"),
       ({"sr": 4000}, "sample rate"),
       ({"channel": 2}, "1 channel")]


@pytest.mark.parametrize("settings, words", BAD)
def test_bad_settings(settings, words):
    settings = dict({"sr": 44100}, **settings)
    with pytest.raises(ValueError, match=words):
        tp.strum(np.zeros(1000, np.float32), **settings)
