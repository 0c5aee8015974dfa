#!/usr/bin/env python3
"""Fails, naming each file and line, when a file under the given folder (src/ by default) hands
work to Qt's thread pools. The ThreadSanitizer stage counts a thread of Qt's pool as running Qt's
code only, and passes over Qt's own races there; work of ours on one would hide our races."""
import pathlib
import re
import sys

POOL_WORK = re.compile(r"\b(QThreadPool|QtConcurrent|QRunnable|QFuture)\b")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    found = 0
    for path in sorted(root.rglob("*")):
        if not path.is_file():
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            if POOL_WORK.search(line):
                print(f"{path.relative_to(root)}:{number}: work handed to Qt's thread pool: {line.strip()}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
