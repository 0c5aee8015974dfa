#!/usr/bin/env python3
"""Prints which src/ folders each src/ folder includes, one line per folder; the engine's parts
(src/engine/common, media, conversion, player) count as folders of their own. With --logic, the
window's files (TForm*) are left out, and a cycle between folders is printed and fails the run:
the logic below the window may not form a cycle. With --check, every file counts, the window's
(TForm*, *Controller*) included, and a cycle fails the run just the same. With --back-up, the
includes that run back up are listed and counted: the fewest file-level includes that would have
to go for the graph of every file to have no cycle between folders."""
import argparse
import itertools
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


def file_includes(src, logic_only):
    """(file, its folder, the folder it includes, the include) for each include between folders;
    and every folder with a file."""
    found, folders = [], set()
    for path in sorted(src.rglob("*")):
        relative = path.relative_to(src).parts
        folder = folder_of(relative)
        if path.suffix not in (".h", ".cpp") or folder is None:
            continue
        if logic_only and path.name.startswith("TForm"):
            continue
        folders.add(folder)
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = folder_of(tuple(included.split("/")))
            if target and target != folder and (src / target).is_dir():
                found.append(("/".join(relative), folder, target, included))
    return found, folders


def graph(src, logic_only):
    includes, folders = file_includes(src, logic_only)
    edges = {folder: set() for folder in folders}
    for _, folder, target, _ in includes:
        edges[folder].add(target)
    return edges


def reaches(edges, start, goal):
    seen, stack = set(), [start]
    while stack:
        node = stack.pop()
        if node == goal:
            return True
        if node not in seen:
            seen.add(node)
            stack.extend(edges.get(node, ()))
    return False


def components(edges):
    """The folders that lie on a cycle, grouped by the cycles they share."""
    groups = []
    for folder in sorted(edges):
        if any(folder in group for group in groups):
            continue
        group = {other for other in edges if reaches(edges, folder, other) and reaches(edges, other, folder)}
        if len(group) > 1:
            groups.append(group)
    return groups


def running_back_up(src):
    """The includes that run back up: the fewest file-level includes that, taken away, leave no
    cycle between folders (each group of folders on a cycle is put in the order that needs the
    fewest taken away, and the includes against that order run back up)."""
    includes, _ = file_includes(src, False)
    back_up = []
    for group in components(graph(src, False)):
        inside = [entry for entry in includes if entry[1] in group and entry[2] in group]
        best = None
        for order in itertools.permutations(sorted(group)):
            rank = {folder: i for i, folder in enumerate(order)}
            against = [entry for entry in inside if rank[entry[1]] > rank[entry[2]]]
            if best is None or len(against) < len(best):
                best = against
        back_up.extend(best)
    return sorted(back_up)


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
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--logic", action="store_true", help="leave out the TForm* handler files; fail on a cycle")
    mode.add_argument("--check", action="store_true", help="every file, the window's too; fail on a cycle")
    mode.add_argument("--back-up", action="store_true", help="list and count the includes that run back up")
    parser.add_argument("src", nargs="?", default=str(pathlib.Path(__file__).resolve().parent.parent / "src"))
    args = parser.parse_args()
    src = pathlib.Path(args.src)
    if args.back_up:
        back_up = running_back_up(src)
        for path, _, _, included in back_up:
            print(f"{path}: {included}")
        arrows = {(folder, target) for _, folder, target, _ in back_up}
        print(f"{len(back_up)} includes run back up, along {len(arrows)} arrows between folders")
        return 0
    edges = graph(src, args.logic)
    for folder in sorted(edges):
        print(f"{folder:18} -> {', '.join(sorted(edges[folder])) or '(none)'}")
    found = cycles(edges) if args.logic or args.check else []
    for cycle in found:
        print("cycle: " + " -> ".join(cycle + (cycle[0],)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
