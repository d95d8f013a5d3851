# SPDX-License-Identifier: MIT
"""The --check option of the benchmark scripts: a document must show every
table row that a script measured, as it measured it."""
import sys


def take_check_option(args, usage):
    """Removes --check DOC from args; returns DOC, or None."""
    if "--check" not in args:
        return None
    at = args.index("--check")
    if at + 1 >= len(args):
        sys.exit(usage)
    doc = args[at + 1]
    del args[at:at + 2]
    return doc


def check_rows(doc, measured):
    """Exits 1, naming each row, unless doc shows every table row of the
    measured text."""
    with open(doc, encoding="utf-8") as f:
        shown = set(f.read().splitlines())
    rows = [line for line in measured.splitlines() if line.startswith("| ")]
    missing = [row for row in rows if row not in shown]
    for row in missing:
        print(f"{doc} does not show: {row}", file=sys.stderr)
    if missing:
        sys.exit(1)
    print(f"{doc} shows all {len(rows)} measured rows")
