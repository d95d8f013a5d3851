#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""pip install --no-index --no-build-isolation from a copy of the sources
into a venv over the system's packages, as docs/python.md says; then the
installed package, from elsewhere: a conversion, a track, the library
beside the module and its notices.

    install_test.py SOURCE_DIR WORK_DIR"""
import os
import shutil
import subprocess
import sys

source, work = sys.argv[1], sys.argv[2]
try:
    import ensurepip  # noqa: F401
    import numpy  # noqa: F401
    import venv  # noqa: F401
except ImportError as e:
    print(f"skipped: {e.name} is missing (python3-venv, python3-numpy)")
    sys.exit(77)
if shutil.which("cmake") is None or shutil.which("ninja") is None:
    print("skipped: no cmake or ninja")
    sys.exit(77)

shutil.rmtree(work, ignore_errors=True)
copy, env = os.path.join(work, "source"), os.path.join(work, "venv")
# The sources as a clone has them: nothing built, nothing of git.
shutil.copytree(source, copy, ignore=shutil.ignore_patterns(".git", "build", "node_modules", "*.egg-info",
                                                            "__pycache__"))
subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", env], check=True)
python = os.path.join(env, "bin", "python")
install = subprocess.run([python, "-m", "pip", "install", "--no-index", "--no-build-isolation", "."], cwd=copy,
                         capture_output=True, text=True)
if install.returncode != 0:
    sys.exit(f"pip install failed:\n{install.stdout[-4000:]}\n{install.stderr[-4000:]}")
check = """
import os, numpy as np, tunepitch
assert tunepitch.snap(441.3) == ("A4", 440.0)
rate = 44100
y = (0.3 * np.sin(2 * np.pi * 220.0 * np.arange(rate) / rate)).astype(np.float32)
assert [n.name for n in tunepitch.notes(y, rate)] == ["A3"]
here = os.path.dirname(tunepitch.__file__)
assert os.path.exists(os.path.join(here, "libtunepitch.so.1"))
assert os.path.exists(os.path.join(here, "notices", "LICENSE"))
print(here)
"""
# From a folder without the sources, so that only the installed package can be imported.
run = subprocess.run([python, "-c", check], cwd=work, capture_output=True, text=True,
                     env={k: v for k, v in os.environ.items() if k != "PYTHONPATH"})
if run.returncode != 0 or not run.stdout.startswith(env):
    sys.exit(f"the installed package fails:\n{run.stdout}\n{run.stderr}")
print(f"installed and ran from {run.stdout.strip()}")
shutil.rmtree(work)
