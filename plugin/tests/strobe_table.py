#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The strobe's apparent direction, read back from its drawing: runs
`window_test UI.so strobe` (frames at exact intervals on an Xvfb of its
own, each read from the screen) and prints a table of the stripes' mean
step a frame in pixels, to the right (sharp) or left (flat), for each
tone and frame rate.

    strobe_table.py WINDOW_TEST UI.so [--check DOC | --write DOC]

--check fails unless DOC shows every row; --write rewrites DOC's table
between its markers.  Exits 1 when a tone moves the wrong way, 77 without
Xvfb.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "engine", "bench"))
import figures  # noqa: E402


def main():
    args = sys.argv[1:]
    doc = figures.take_option(args, "--check", __doc__)
    written = figures.take_option(args, "--write", __doc__)
    if len(args) != 2:
        sys.exit(__doc__)
    result = subprocess.run([args[0], args[1], "strobe"], capture_output=True, text=True)
    if result.returncode == 77:
        print(result.stdout.strip())
        sys.exit(77)
    cells, rates = {}, []
    for line in result.stdout.splitlines():
        fields = line.split()
        if len(fields) < 13 or fields[1] != "strobe":
            continue
        rate, cents, mean, moves = fields[3], float(fields[5]), float(fields[11]), fields[13]
        if rate not in rates:
            rates.append(rate)
        cells[cents, rate] = "still" if moves == "still" else f"{moves} {abs(mean):.1f}"
    if not cells:
        sys.exit(f"FAIL window_test printed no strobe rows: exit {result.returncode}\n{result.stdout}{result.stderr}")
    heads = [f"{r} a second" if r != "uneven" else "uneven (15 to 120)" for r in rates]
    table = "| Cents | " + " | ".join(heads) + " |\n|---" + "|---" * len(rates) + "|\n"
    for cents in sorted({c for c, _ in cells}):
        table += f"| {cents:+g} | ".replace("+0 ", "0 ") + " | ".join(cells[cents, r] for r in rates) + " |\n"
    table += ("\nThe stripes' mean step a frame in pixels, right (sharp) or left (flat), in the window's first size; " + ("every tone moves the way its cents say.\n" if result.returncode == 0
                                              else "SOME TONES MOVE THE WRONG WAY.\n"))
    sys.stdout.write(table)
    if doc:
        figures.check_rows(doc, table)
    if written:
        figures.write_between(written, "strobe_table.py", table)
    if result.returncode != 0:
        sys.stdout.write(result.stdout)
        sys.exit(1)


if __name__ == "__main__":
    main()
