# SPDX-License-Identifier: MIT
"""The --check, --exact and --write options of the benchmark scripts: a
document's goals must hold as measured, its rows can be required exactly
as measured (for the build the document was written with), and it can be
rewritten with them."""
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


def goal_rows(text):
    """The goal rows of a text's tables, goal to whether it is met: rows
    whose last cell says met or missed."""
    goals = {}
    for line in text.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("| ") and len(cells) >= 3 and cells[-1] in ("met", "missed"):
            goals[cells[0]] = cells[-1] == "met"
    return goals


def check_goals(doc, measured):
    """Exits 1, naming each, unless every goal the doc shows as met is met
    as measured, and every measured goal is in the doc: a goal newly met
    passes (rewrite the doc to show it)."""
    with open(doc, encoding="utf-8") as f:
        shown = goal_rows(f.read())
    goals = goal_rows(measured)
    failed = [g for g, met in goals.items() if g not in shown or (shown[g] and not met)]
    for goal in failed:
        print(f"{doc}: {'not shown' if goal not in shown else 'met there, missed now'}: {goal}", file=sys.stderr)
    if failed:
        sys.exit(1)
    better = [g for g, met in goals.items() if met and not shown[g]]
    print(f"{doc}: {len(goals)} goals hold" + (f", {len(better)} newly met" if better else ""))


def write_between(doc, name, measured, required=True):
    """Replaces what doc shows between its markers for `name` with the
    measured text; a doc without them is an error, or with `required`
    false is left as it is."""
    begin, end = f"<!-- {name}: begin -->\n", f"<!-- {name}: end -->"
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    at, stop = text.find(begin), text.find(end)
    if at < 0 or stop < at:
        if not required:
            return
        sys.exit(f"{doc} has no markers {begin.strip()} and {end}")
    with open(doc, "w", encoding="utf-8") as f:
        f.write(text[:at + len(begin)] + measured + text[stop:])
    print(f"{doc}: rewrote the tables of {name}")
