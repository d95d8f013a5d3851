# SPDX-License-Identifier: MIT
"""docs/python.md's Python as written, on this package: its `>>>`
sessions as doctests, and its other examples as scripts in a folder
where the files they read have been made (the Dask example is
test_dask.py's, which compares what it prints with a loop)."""
import doctest
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import pytest

import audio  # tests/support
import tunepitch as tp
from test_strum import hz_of, strum

DOC = os.path.join(os.environ.get("TUNEPITCH_DOCS", os.path.join(os.path.dirname(__file__), "../../docs")),
                   "python.md")
with open(DOC) as f:
    BLOCKS = re.findall(r"(<!-- example: \w+ -->\n)?```python\n(.*?)```", f.read(), re.S)
SESSIONS = [code for _, code in BLOCKS if code.startswith(">>>")]
SCRIPTS = [code for marker, code in BLOCKS if not marker and not code.startswith(">>>")]


def cello(path):
    """C2 G2 D3 A3, bowed: five harmonics each."""
    samples = audio.tone([audio.hz_of(n) for n in (36, 43, 50, 57)], 0.8, 44100, -12.0, harmonics=(1, 2, 3, 4, 5))
    audio.write_float_wav(path, samples, 44100)


DETUNES = [-20, 30, -8, 10, 15, -30]


def guitar(path):
    """The six open strings plucked, each DETUNES off."""
    played = [hz_of(m, c) for m, c in zip((40, 45, 50, 55, 59, 64), DETUNES)]
    audio.write_float_wav(path, strum(played, 44100), 44100)


# The files the examples read, by name.
FILES = {"cello.wav": cello, "strum.wav": guitar}


def test_the_page_has_its_examples():
    assert SESSIONS and len(SCRIPTS) >= 2 and len(BLOCKS) == len(SESSIONS) + len(SCRIPTS) + 1


@pytest.mark.parametrize("session", SESSIONS, ids=lambda code: code.splitlines()[0])
def test_sessions_give_what_they_show(session):
    test = doctest.DocTestParser().get_doctest(session, {}, DOC, DOC, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    out = []
    runner.run(test, out=out.append)
    assert runner.summarize(verbose=False).failed == 0, "".join(out)


def strings_read(out):
    """The strum example's rows: each string's number:target and its cents."""
    rows = [line.split() for line in out.splitlines()]
    assert [r[0] for r in rows] == ["6:E2", "5:A2", "4:D3", "3:G3", "2:B3", "1:E4"]
    # Within the cent that strum mode promises by then.
    assert np.allclose([float(r[1]) for r in rows], DETUNES, atol=1.0)


# What an example prints, checked by the file it reads.
PRINTS = {"strum.wav": strings_read}


@pytest.mark.parametrize("script", SCRIPTS, ids=lambda code: code.splitlines()[0])
def test_examples_run(script):
    pytest.importorskip("soundfile", reason="soundfile is missing (python3-soundfile)")
    named = set(re.findall(r"\"([\w/.-]+\.wav)\"", script))
    assert named <= FILES.keys(), f"the test makes no {named - FILES.keys()}"
    with tempfile.TemporaryDirectory() as directory:
        for name in named:
            FILES[name](os.path.join(directory, name))
        env = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(tp.__file__)))
        run = subprocess.run([sys.executable, "-c", script], cwd=directory, env=env, capture_output=True, text=True,
                             timeout=120)
    assert run.returncode == 0 and not run.stderr, run.stderr
    assert run.stdout.strip(), "it printed nothing"
    for name in named & PRINTS.keys():
        PRINTS[name](run.stdout)
