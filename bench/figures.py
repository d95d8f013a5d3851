# SPDX-License-Identifier: MIT
"""The --check and --write options of the benchmark scripts: a document
must show every table row that a script measured, as it measured it, and
can be rewritten with them."""
import sys


def take_option(args, option, usage):
    """Removes `option` DOC (--check or --write) from args; returns DOC,
    or None."""
    if option not in args:
        return None
    at = args.index(option)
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


def write_between(doc, name, measured):
    """Replaces what doc shows between its markers for `name` with the
    measured text."""
    begin, end = f"<!-- {name}: begin -->\n", f"<!-- {name}: end -->"
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    at, stop = text.find(begin), text.find(end)
    if at < 0 or stop < at:
        sys.exit(f"{doc} has no markers {begin.strip()} and {end}")
    with open(doc, "w", encoding="utf-8") as f:
        f.write(text[:at + len(begin)] + measured + text[stop:])
    print(f"{doc}: rewrote the tables of {name}")
