#!/usr/bin/env python3
"""Checks the shape of the product's code, from its files alone:
- includes go down the layers only: text/ < extract/ (the core) < extract/fetch/ < shell/, cli/,
  and neither front end includes the other;
- inside the core (extract/ without fetch/), includes go down CORE_ORDER, unit by unit;
- inside shell/, includes go down ROOM_ORDER, room by room (a room not in it is not checked);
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

# The core's units, lowest first: a unit includes only units before it (and itself).
CORE_ORDER = [
    "percent_coding",    # the percent coding of bytes
    "address_charset",   # UTF-8 or GBK
    "page_address",      # an address as pasted
    "download_address",  # what 复制下载地址 and --url give
    "download_name",     # the file name aria2 saves under
    "list_cut",          # the cut's outcome and entries
    "list_body",         # the rules for a list body, shared by the two cuts below
    "list_entry",        # the whole-page cut
    "list_scanner",      # the streaming cut
]
# The shell's rooms, lowest first: a room includes only rooms before it (and itself).
ROOM_ORDER = ["settings", "controls", "desktop", "browser", "aria2", "conversion", "store",
              "menus", "batch", "follow", "browsing", "window"]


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



def core_unit(path):
    """The unit of a core file (its name without suffix), or None outside the core."""
    if path.startswith("extract/") and path.count("/") == 1:
        return path.split("/")[1].rsplit(".", 1)[0]
    return None


def room(path):
    """The room of a shell file, or None for a file outside a room or in a room not ordered."""
    parts = path.split("/")
    if parts[0] == "shell" and len(parts) > 2 and parts[1] in ROOM_ORDER:
        return parts[1]
    return None


for name in sorted(files):
    unit = core_unit(name)
    if unit is not None and unit not in CORE_ORDER:
        failures.append(f"{name}: unit {unit} has no place in CORE_ORDER (tests/layers_test.py)")
for name, targets in graph.items():
    for target in targets:
        unit, target_unit = core_unit(name), core_unit(target)
        if unit in CORE_ORDER and target_unit in CORE_ORDER and \
                CORE_ORDER.index(target_unit) > CORE_ORDER.index(unit):
            failures.append(f"{name} includes {target}, a unit above it in the core")
        here, there = room(name), room(target)
        if here and there and ROOM_ORDER.index(there) > ROOM_ORDER.index(here):
            failures.append(f"{name} includes {target}, of a room above it")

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
