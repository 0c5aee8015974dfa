#!/usr/bin/env python3
"""Prints which src/ folders each src/ folder includes, one line per folder. With --logic, the
window's files (TForm*) are left out, and a cycle between folders is printed and fails the run:
the window is the glue and may include anything; the logic below it may not form a cycle."""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.M)


def graph(src, logic_only):
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or len(path.relative_to(src).parts) < 2:
            continue
        if logic_only and path.name.startswith("TForm"):
            continue
        folder = path.relative_to(src).parts[0]
        targets = edges.setdefault(folder, set())
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if included != folder and (src / included).is_dir():
                targets.add(included)
    return edges


def cycles(edges):
    found = set()
    for start in edges:
        stack = [(start, [start])]
        while stack:
            node, trail = stack.pop()
            for nxt in edges.get(node, ()):
                if nxt == start:
                    i = trail.index(min(trail))
                    found.add(tuple(trail[i:] + trail[:i]))
                elif nxt not in trail:
                    stack.append((nxt, trail + [nxt]))
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--logic", action="store_true", help="leave out the TForm* handler files")
    parser.add_argument("src", nargs="?", default=str(pathlib.Path(__file__).resolve().parent.parent / "src"))
    args = parser.parse_args()
    edges = graph(pathlib.Path(args.src), args.logic)
    for folder in sorted(edges):
        print(f"{folder:12} -> {', '.join(sorted(edges[folder])) or '(none)'}")
    found = cycles(edges) if args.logic else []
    for cycle in found:
        print("cycle: " + " -> ".join(cycle + (cycle[0],)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
