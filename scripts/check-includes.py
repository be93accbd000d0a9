#!/usr/bin/env python3
"""Fails when an include runs back up a layer or two units include each other.

Every tracked .h and .cpp is a file, and a header with its .cpp is one unit; each #include "..."
that names a file of the project is an edge. A file may include files of its own layer and of the layers below it, never of a layer
above, and no chain of includes may come back to where it started. The layers, from the bottom:

  extraction/*.h, *.cpp               what every layer throws or asks (the errors, the interruption)
  extraction/vectors/                 packing, byte scans, CPU features
  extraction/io/, extraction/methods/, extraction/features/
                                      side by side: none includes another
  extraction/run/                     the run, its sinks, the record header
  frontend/, components/              what the programs share; the layer over Qt
  batch/                              the batch under the command line and the Python package
  cli/, window/, python/              the front ends, none including another
  Project1.cpp, tests/, bench/, fuzz/ on top
"""
import pathlib
import re
import subprocess
import sys

LAYERS = [
    ("extraction/vectors/", 1),
    ("extraction/io/", 2),
    ("extraction/methods/", 2),
    ("extraction/features/", 2),
    ("extraction/run/", 3),
    ("frontend/", 4),
    ("components/", 4),
    ("batch/", 5),
    ("cli/", 6),
    ("window/", 6),
    ("python/", 6),
]
TOP = 7
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SEARCH_ROOTS = [
    "extraction", "frontend", "components", "batch", "window", "cli", "python", "tests/support",
    "fuzz"
]


def layer(path):
    if path.startswith("extraction/") and "/" not in path[len("extraction/"):]:
        return "extraction/", 0
    for prefix, rank in LAYERS:
        if path.startswith(prefix):
            return prefix, rank
    return None, TOP


def resolve(including, name, files):
    candidates = [str(pathlib.PurePosixPath(including).parent / name)]
    candidates += [f"{root}/{name}" for root in SEARCH_ROOTS]
    for candidate in candidates:
        if candidate in files:
            return candidate
    return None


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    listed = subprocess.run(["git", "ls-files", "--", "*.h", "*.cpp"], cwd=root, check=True,
                            capture_output=True, text=True).stdout.split()
    files = set(listed)
    edges = {path: [] for path in listed}
    problems = []
    for path in listed:
        text = (root / path).read_text(encoding="utf-8")
        for name in INCLUDE.findall(text):
            target = resolve(path, name, files)
            if target is None:
                continue  # a generated file, or one of a library
            edges[path].append(target)
            source_layer, source_rank = layer(path)
            target_layer, target_rank = layer(target)
            if target_rank > source_rank:
                problems.append(f"{path} includes {target}, a layer above it")
            elif (target_rank == source_rank and source_layer != target_layer and
                  source_rank != TOP):
                problems.append(f"{path} includes {target}, a layer beside it")
    # Cycles, by depth-first search over the units: a header and its .cpp count as one.
    units = {}
    for path, targets in edges.items():
        unit = units.setdefault(str(pathlib.PurePosixPath(path).with_suffix("")), set())
        unit.update(str(pathlib.PurePosixPath(t).with_suffix("")) for t in targets)
    for unit, targets in units.items():
        targets.discard(unit)
    edges = {unit: sorted(targets) for unit, targets in units.items()}
    state = {}
    def visit(node, trail):
        state[node] = "open"
        for target in edges[node]:
            if state.get(target) == "open":
                cycle = trail[trail.index(target):] + [target]
                problems.append("include cycle: " + " -> ".join(cycle))
            elif target in edges and target not in state:
                visit(target, trail + [target])
        state[node] = "done"
    for node in sorted(edges):
        if node not in state:
            visit(node, [node])
    for problem in problems:
        print(problem, file=sys.stderr)
    edge_count = sum(len(targets) for targets in units.values())
    if problems:
        print(f"includes: {len(problems)} problems", file=sys.stderr)
        return 1
    print(f"includes: {len(listed)} files in {len(units)} units, none including a layer above it,"
          " no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
