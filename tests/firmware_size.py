#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What calling the library costs a firmware, from the linker's maps of
tests/firmware/size.c built to call none, one and all fifteen functions:
the library's sections, and the parts of newlib and libgcc that the calls
bring over the image that calls none.  Flash is code, constants and the
initial values of data; RAM is data and zeroed data.  Prints the figures;
with --doc, fails unless the preset's row of its table states them, or
with --write rewrites that row.

  firmware_size.py --preset NAME --map none=PATH --map one=PATH --map all=PATH [--doc FILE [--write]]
"""
import argparse
import re
import sys

BEGIN = "<!-- firmware sizes: written by tests/firmware_size.py (the firmware-size test) -->"
END = "<!-- end of firmware sizes -->"
# An input section is " .name address size file"; a long name puts the
# address and size on the next line.  Symbols it defines follow it.
SECTION = re.compile(r"^ (\.\S+|COMMON)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+) (\S+)\n((?: {16}0x[0-9a-f]+ {16}\S+\n)*)",
                     re.MULTILINE)
SYMBOL = re.compile(r" {16}0x([0-9a-f]+) {16}(\S+)")


def owner(path):
    if "libtunepitch.a(" in path:
        return "library"
    if re.search(r"/lib(c|m|g)(_nano)?\.a\(|/libgcc\.a\(", path):
        return "runtime"
    return None


def read(path):
    """Flash and RAM of the library and of the runtime, and the runtime's symbols (address: names)."""
    text = open(path).read()
    text = text[text.index("Linker script and memory map"):]
    sizes = {("library", "flash"): 0, ("library", "ram"): 0, ("runtime", "flash"): 0, ("runtime", "ram"): 0}
    symbols = {}
    for name, _, size, path, defined in SECTION.findall(text):
        who = owner(path)
        size = int(size, 16)
        if who is None or size == 0:
            continue
        if re.match(r"\.(text|rodata|ARM\.ex)", name):
            sizes[who, "flash"] += size
        elif re.match(r"\.(data|got)", name):
            sizes[who, "flash"] += size
            sizes[who, "ram"] += size
        elif re.match(r"\.bss|COMMON", name):
            sizes[who, "ram"] += size
        if who == "runtime":
            for address, symbol in SYMBOL.findall(defined):
                symbols.setdefault(address, set()).add(symbol)
    return sizes, symbols


def shown(names):
    """One name per address: the ABI's helper name or the C name, not the aliases."""
    for prefer in (lambda n: n.startswith("__aeabi_"), lambda n: not n.startswith("_"), lambda n: True):
        chosen = sorted(n for n in names if prefer(n))
        if chosen:
            return chosen[0]


def grouped(value):
    return f"{value:,}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--preset", required=True)
    parser.add_argument("--map", action="append", required=True)
    parser.add_argument("--doc")
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()
    maps = dict(m.split("=", 1) for m in args.map)
    none, none_symbols = read(maps["none"])
    cells = []
    brought = set()
    for key in ("one", "all"):
        sizes, symbols = read(maps[key])
        if sizes["library", "flash"] == 0:
            sys.exit(f"{maps[key]} places nothing of libtunepitch.a")
        runtime = {kind: sizes["runtime", kind] - none["runtime", kind] for kind in ("flash", "ram")}
        flash = sizes["library", "flash"] + runtime["flash"]
        ram = sizes["library", "ram"] + runtime["ram"]
        cells.append(f"{grouped(flash)} bytes of flash ({grouped(runtime['flash'])} of them newlib's and libgcc's) "
                     f"and {grouped(ram)} bytes of RAM")
        if key == "all":
            known = set().union(*none_symbols.values())
            brought = {shown(names) for names in symbols.values() if not names & known}
    helpers = ", ".join(f"`{name}`" for name in sorted(brought)) or "none"
    row = f"| `{args.preset}` | {cells[0]} | {cells[1]} | {helpers} |"
    print(row)
    if not args.doc:
        return
    doc = open(args.doc).read()
    if BEGIN not in doc or END not in doc:
        sys.exit(f"{args.doc} has no table of firmware sizes ({BEGIN})")
    head, rest = doc.split(BEGIN, 1)
    table, tail = rest.split(END, 1)
    lines = table.strip("\n").split("\n")
    current = [line for line in lines if line.startswith(f"| `{args.preset}` |")]
    if args.write:
        lines = [row if line.startswith(f"| `{args.preset}` |") else line for line in lines]
        if not current:
            lines.append(row)
        open(args.doc, "w").write(head + BEGIN + "\n" + "\n".join(lines) + "\n" + END + tail)
        print(f"{args.doc}: the row of {args.preset} written")
    elif current != [row]:
        sys.exit(f"{args.doc} states\n{current[0] if current else '(no row)'}\nfor {args.preset}; "
                 f"the linked firmware has\n{row}\n(rewrite it with --write)")


if __name__ == "__main__":
    main()
