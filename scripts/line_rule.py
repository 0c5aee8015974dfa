"""What the line checks share: every line of every file under a folder (src/ by default) that a
rule matches is printed as `file:line: why: text`, and the check fails when there is one."""
import pathlib
import sys


def check(matches, why):
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    found = 0
    for path in sorted(root.rglob("*")):
        if not path.is_file():
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            if matches(line):
                print(f"{path.relative_to(root)}:{number}: {why}: {line.strip()}")
                found += 1
    return 1 if found else 0
