#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""No memory lost per window opened and closed: valgrind's memcheck counts
what 5 and then 25 windows (opened, drawn with a note, closed, on an Xvfb
of the test's own) leave lost, definitely and indirectly; the 20 windows
more must lose nothing more.  What is lost once (by the X and font
libraries' first use) is printed, not held.

    window_memory.py WINDOW_TEST UI.so     (77 without valgrind or Xvfb)
"""
import re
import shutil
import subprocess
import sys

FEW, MANY = 5, 25


def lost(program, ui, count):
    """Bytes definitely and indirectly lost after `count` windows."""
    result = subprocess.run(["valgrind", "--leak-check=full", "--num-callers=30", program, ui, "cycles", str(count)],
                            capture_output=True, text=True)
    if result.returncode == 77:
        print(result.stdout.strip())
        sys.exit(77)
    if result.returncode != 0 or f"ok   {count} windows" not in result.stdout:
        sys.exit(f"FAIL {count} windows under valgrind: exit {result.returncode}\n{result.stdout}{result.stderr[-3000:]}")
    total = 0
    for kind in ("definitely", "indirectly"):
        found = re.search(kind + r" lost: ([\d,]+) bytes", result.stderr)
        total += int(found.group(1).replace(",", "")) if found else 0
    return total, result.stderr


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, ui = sys.argv[1:]
    if shutil.which("valgrind") is None:
        print("skipped: valgrind is missing (Debian: valgrind)")
        sys.exit(77)
    few, _ = lost(program, ui, FEW)
    many, report = lost(program, ui, MANY)
    per_window = (many - few) / (MANY - FEW)
    ok = many <= few
    print(f"{'ok  ' if ok else 'FAIL'} lost after {FEW} windows: {few} bytes, after {MANY}: {many} bytes "
          f"({per_window:.0f} bytes a window)")
    if not ok:
        print(report[-6000:])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
