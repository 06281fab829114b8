#!/usr/bin/python3
"""Checks a screenshot of the desktop for the window, drawn at SCALE device pixels per pixel:
the start page fills the browser's rectangle, its heading is drawn in the page's colour, and the
three boxes are white where the window puts them. Prints what it found; exits 1 when anything is
missing, 2 on a usage error.
    tests/support/window_drawn.py SCREENSHOT SCALE
"""
import sys

from PIL import Image

# The start page's background and heading colours (shell/resources/start.html).
PAGE = (0xF7, 0xF7, 0xF4)
HEADING = (0x1D, 0x4F, 0x7A)
WHITE = (0xFF, 0xFF, 0xFF)
# The window's layout, in pixels of the window: the browser and the three boxes (x, y, w, h).
BROWSER = (0, 8, 1000, 550)
BOXES = {"编辑框1": (96, 569, 896, 24), "编辑框2": (96, 633, 896, 24), "编辑框3": (8, 601, 432, 24)}
# Parts of the page a scroll bar may take, and of a box its border and an insertion caret.
PAGE_SHARE = 0.95
BOX_SHARE = 0.9
# Enough heading pixels for the heading's characters, not a stray pixel of that colour.
HEADING_PIXELS = 200


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    image = Image.open(sys.argv[1]).convert("RGB")
    scale = int(sys.argv[2])
    width, height = image.size
    pixels = image.load()
    failures = []

    # The start page: the bounding box of its background colour.
    page = [(x, y) for y in range(0, height, scale) for x in range(0, width, scale)
            if pixels[x, y] == PAGE]
    if not page:
        print("FAIL: no start page background anywhere", file=sys.stderr)
        return 1
    left, top = min(x for x, _ in page), min(y for _, y in page)
    right, bottom = max(x for x, _ in page), max(y for _, y in page)
    page_width, page_height = right - left + scale, bottom - top + scale
    print(f"start page at {left},{top}, {page_width}x{page_height} device pixels")
    for name, drawn, planned in (("width", page_width, BROWSER[2] * scale),
                                 ("height", page_height, BROWSER[3] * scale)):
        if not PAGE_SHARE * planned <= drawn <= planned:
            failures.append(f"start page {name} {drawn}, not about {planned}")

    heading = sum(1 for y in range(top, bottom + 1) for x in range(left, right + 1)
                  if pixels[x, y] == HEADING)
    print(f"{heading} pixels of the heading's colour")
    if heading < HEADING_PIXELS * scale * scale:
        failures.append("the start page's heading is not drawn")

    # The window's origin, from where its browser was found.
    origin_x, origin_y = left - BROWSER[0] * scale, top - BROWSER[1] * scale
    for name, (x, y, w, h) in BOXES.items():
        row = origin_y + (y + h // 2) * scale
        columns = range(origin_x + (x + 4) * scale, origin_x + (x + w - 4) * scale)
        inside = [(c, row) for c in columns if 0 <= c < width and 0 <= row < height]
        white = sum(1 for point in inside if pixels[point] == WHITE)
        share = white / len(columns)
        print(f"{name}: {share:.0%} white")
        if share < BOX_SHARE:
            failures.append(f"{name} is not drawn where the window puts it")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
