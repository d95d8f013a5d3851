#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs one pytest file as a ctest test: the package from the build tree
(TUNEPITCH_PYTHONPATH) first on the path; exit 77 when pytest or numpy is
missing or every test skipped, with the reasons."""
import os
import sys

sys.path.insert(0, os.environ.get("TUNEPITCH_PYTHONPATH", ""))
try:
    import numpy  # noqa: F401
    import pytest
except ImportError as e:
    print(f"skipped: {e.name} is missing (python3-numpy, python3-pytest)")
    sys.exit(77)


class Outcomes:
    def __init__(self):
        self.ran, self.skipped = 0, []

    def pytest_runtest_logreport(self, report):
        if report.skipped:
            self.skipped.append(str(report.longrepr[-1]) if isinstance(report.longrepr, tuple) else str(report.longrepr))
        elif report.when == "call":
            self.ran += 1


outcomes = Outcomes()
code = pytest.main(["-q", "-p", "no:cacheprovider", "-rs", sys.argv[1]], plugins=[outcomes])
if code == 0 and outcomes.ran == 0 and outcomes.skipped:
    print("skipped: " + "; ".join(sorted(set(outcomes.skipped))))
    sys.exit(77)
sys.exit(code)
