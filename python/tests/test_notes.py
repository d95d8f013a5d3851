# SPDX-License-Identifier: MIT
"""notes() lists what `tunepitch-tune --list` lists, on rendered
recordings: from the file's path and from its samples as soundfile reads
them, with and without settings."""
import json
import os
import shutil
import tempfile

import pytest

import audio  # tests/support
import tunepitch as tp

TUNE = os.environ.get("TUNEPITCH_TUNE", "")


def missing():
    if not TUNE or not os.path.exists(TUNE):
        return "tunepitch-tune is not built (libsndfile1-dev)"
    if not audio.have_fluidsynth():
        return f"no fluidsynth or sound font ({audio.PACKAGES['TimGM6mb']})"
    try:
        import soundfile  # noqa: F401
    except ImportError:
        return "soundfile is missing (python3-soundfile)"
    return None


pytestmark = pytest.mark.skipif(missing() is not None, reason=str(missing()))


@pytest.fixture(scope="module")
def recordings():
    """Two files of fluidsynth's, stereo 16-bit: a guitar's range at
    44.1 kHz (its releases overlap the next note) and a legato bend of the
    cello's at 96 kHz, 30 cents sharp."""
    directory = tempfile.mkdtemp()
    yield [audio.render(directory, "steel guitar", list(range(40, 85, 3))),
           audio.render(directory, "cello", list(range(36, 77, 4)), rate=96000, bend_cents=30.0)]
    shutil.rmtree(directory)


def listed(path, *options):
    code, lines, err = audio.tune(TUNE, "--list", *options, path)
    assert code == 0, err
    code, rows, err = audio.tune(TUNE, "--json", *options, path)
    assert code == 0, err
    # A Note is the row's note: what follows it (the target, its Hz and the
    # marks) is the display's, which track() gives.
    keys = ("time", "name", "midi", "hz", "cents", "level")
    return [" ".join(line[:5]) for line in lines], [{k: json.loads(" ".join(r))[k] for k in keys} for r in rows]


def as_listed(n):
    """A Note as the command line prints it, both ways."""
    cents = 0.0 if abs(n.cents) < 0.05 else n.cents
    text = f"{n.time:.2f} {n.name} {n.midi} {n.hz:.2f} {cents:+.1f}"
    row = {"time": float(f"{n.time:.3f}"), "name": n.name, "midi": n.midi, "hz": float(f"{n.hz:.3f}"),
           "cents": float(f"{n.cents:.2f}"), "level": float(f"{n.level:.1f}")}
    return text, row


# (options of the command line, the same as keywords)
SETTINGS = [((), {}), (("--a4", "442", "--transpose", "2", "--flats"), {"a4": 442.0, "transpose": 2, "flats": True}),
            (("--channel", "2"), {"channel": 2})]


@pytest.mark.parametrize("options, keywords", SETTINGS)
def test_notes_are_the_command_lines(recordings, options, keywords):
    import soundfile
    for path in recordings:
        text, rows = listed(path, *options)
        assert len(text) > 8
        for notes in (tp.notes(path, **keywords), tp.notes(*soundfile.read(path, dtype="float32"), **keywords)):
            assert [as_listed(n)[0] for n in notes] == text
            assert [as_listed(n)[1] for n in notes] == rows
