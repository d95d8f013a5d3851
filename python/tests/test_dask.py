# SPDX-License-Identifier: MIT
"""docs/python.md's Dask example, run as written on a few recordings: it
prints what a loop over the same files gives."""
import os
import re
import subprocess
import sys
import tempfile

import pytest

import audio  # tests/support
import tunepitch as tp

DOC = os.path.join(os.environ.get("TUNEPITCH_DOCS", os.path.join(os.path.dirname(__file__), "../../docs")),
                   "python.md")


def example():
    with open(DOC) as f:
        found = re.search(r"<!-- example: dask -->\n```python\n(.*?)```", f.read(), re.S)
    assert found, f"{DOC} has no Dask example"
    return found.group(1)


def test_dask_map_is_the_loop():
    pytest.importorskip("soundfile", reason="soundfile is missing (python3-soundfile)")
    pytest.importorskip("dask.distributed", reason="dask.distributed is missing (python3-distributed)")
    with tempfile.TemporaryDirectory() as directory:
        os.mkdir(os.path.join(directory, "recordings"))
        for i, (rate, notes) in enumerate([(44100, [40, 52]), (48000, [69, 71, 73]), (22050, [60]), (96000, [45, 81])]):
            samples = audio.tone([audio.hz_of(n) for n in notes], 0.6, rate, -12.0, harmonics=(1, 2, 3))
            audio.write_float_wav(os.path.join(directory, "recordings", f"take{i}.wav"), samples, rate)
        script = os.path.join(directory, "corpus.py")
        with open(script, "w") as f:
            f.write(example())
        # The workers import the package this test imported.
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(os.path.dirname(tp.__file__)),
                                                           os.environ.get("PYTHONPATH", "")]))
        run = subprocess.run([sys.executable, script], cwd=directory, env=env, capture_output=True, text=True,
                             timeout=240)
        assert run.returncode == 0, run.stderr
        paths = sorted(os.path.join("recordings", p) for p in os.listdir(os.path.join(directory, "recordings")))
        loop = [f"{p} {' '.join(n.name for n in tp.notes(os.path.join(directory, p)))}" for p in paths]
        assert run.stdout.splitlines() == loop
        assert all(len(line.split()) > 1 for line in loop)
