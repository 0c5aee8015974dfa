#!/usr/bin/env python3
"""Fails, naming each file and line, when a file under the given folder (src/ by default) writes
an include with `..` in it: a folder reaches another only through the include path, where the
build decides what it may see."""
import pathlib
import re
import sys

CLIMBING = re.compile(r'^\s*#\s*include\s*[<"][^">]*\.\.')


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    found = 0
    for path in sorted(root.rglob("*")):
        if not path.is_file():
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            if CLIMBING.match(line):
                print(f"{path.relative_to(root)}:{number}: include climbs with '..': {line.strip()}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
