#!/usr/bin/env python3
"""Prints which src/ folders each src/ folder includes, one line per folder; the engine's parts
(src/engine/common, media, conversion, player) count as folders of their own. With --logic, the
window's files (TForm*) are left out, and a cycle between folders is printed and fails the run:
the window is the glue and may include anything; the logic below it may not form a cycle."""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(parts):
    """The folder a path inside src/ belongs to, or None for a file at the top."""
    if len(parts) < 2:
        return None
    if parts[0] == "engine" and len(parts) > 2:
        return "engine/" + parts[1]
    return parts[0]


def graph(src, logic_only):
    edges = {}
    for path in sorted(src.rglob("*")):
        relative = path.relative_to(src).parts
        folder = folder_of(relative)
        if path.suffix not in (".h", ".cpp") or folder is None:
            continue
        if logic_only and path.name.startswith("TForm"):
            continue
        targets = edges.setdefault(folder, set())
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = folder_of(tuple(included.split("/")))
            if target and target != folder and (src / target).is_dir():
                targets.add(target)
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
        print(f"{folder:18} -> {', '.join(sorted(edges[folder])) or '(none)'}")
    found = cycles(edges) if args.logic else []
    for cycle in found:
        print("cycle: " + " -> ".join(cycle + (cycle[0],)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
