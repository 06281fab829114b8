#!/usr/bin/env python3
"""Checks the shape of the product's code, from its files alone:
- includes go down the layers only: text/ < extract/ (the core) < extract/fetch/ < shell/, cli/,
  and neither front end includes the other;
- no include cycle between files;
- no folder holds more than a quarter of the product's lines in its own files (a subfolder counts
  as its own; tests, benchmarks and fuzz targets are not product).
    tests/layers_test.py SOURCE_DIR
"""
import pathlib
import re
import sys

source = pathlib.Path(sys.argv[1]).resolve()
product = ["text", "extract", "shell", "cli"]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
failures = []


def layer(path):
    if path.startswith("text/"):
        return 0
    if path.startswith("extract/fetch/"):
        return 2
    if path.startswith("extract/"):
        return 1
    return 3


files = {}
for top in product:
    for path in sorted((source / top).rglob("*")):
        if path.suffix in (".h", ".cpp"):
            relative = path.relative_to(source).as_posix()
            files[relative] = path.read_text(encoding="utf-8", errors="replace")

graph = {}
for name, text in files.items():
    graph[name] = [target for target in include.findall(text) if target in files]
    for target in graph[name]:
        if layer(target) > layer(name):
            failures.append(f"{name} includes {target}, of a higher layer")
        front = name.split("/")[0]
        if layer(name) == 3 and layer(target) == 3 and target.split("/")[0] != front:
            failures.append(f"{name} includes {target}, of the other front end")

# Depth-first search for a back edge: any one is a cycle.
state = {}


def visit(name, trail):
    state[name] = "open"
    for target in graph[name]:
        if state.get(target) == "open":
            failures.append("include cycle: " + " -> ".join(trail[trail.index(target):] + [target]))
        elif target not in state:
            visit(target, trail + [target])
    state[name] = "done"


for name in graph:
    if name not in state:
        visit(name, [name])

lines = {}
for name, text in files.items():
    folder = name.rsplit("/", 1)[0]
    lines[folder] = lines.get(folder, 0) + text.count("\n")
total = sum(lines.values())
for folder, count in sorted(lines.items()):
    share = count / total
    print(f"{folder:24} {count:6} lines  {share:6.1%}")
    if share > 0.25:
        failures.append(f"{folder} holds {share:.0%} of the product's {total} lines")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
