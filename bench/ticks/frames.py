#!/usr/bin/env python3
"""Per-frame instruction counts from callgrind's dumps.

Each dump file holds what was collected between two presentations of the
screen: one frame. A frame is classed by the engine functions that ran in it
(a scene switch, the dialogue screen, the bag screen, or a plain tick).
Prints one line per class: the frame count, the median and the largest
instruction count."""
import glob
import re
import statistics
import sys

CLASSES = (
    ("scene switch", "switchToPendingScene"),
    ("dialogue frame", "redrawDialogueBackground"),
    ("bag frame", "drawBagMenu"),
)


def frame_costs(pattern):
    costs = {}
    for path in sorted(glob.glob(pattern)):
        text = open(path, errors="replace").read()
        m = re.search(r"^totals:\s+(\d+)", text, re.M) or re.search(r"^summary:\s+(\d+)", text, re.M)
        if not m or int(m.group(1)) == 0:
            continue
        kind = "tick"
        for name, marker in CLASSES:
            if marker in text:
                kind = name
                break
        costs.setdefault(kind, []).append(int(m.group(1)))
    return costs


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: frames.py LABEL 'CALLGRIND_DUMP_GLOB' [FLOOR_INSTRUCTIONS]")
    label, pattern = sys.argv[1], sys.argv[2]
    floor = float(sys.argv[3]) if len(sys.argv) > 3 else 0
    costs = frame_costs(pattern)
    if not costs:
        sys.exit("no frames in " + pattern)
    for kind in ("tick", "scene switch", "dialogue frame", "bag frame"):
        if kind not in costs:
            continue
        c = costs[kind]
        med = statistics.median(c)
        line = "%-5s %-15s %4d frames  median %6.2f M  max %6.2f M instructions" % (
            label, kind, len(c), med / 1e6, max(c) / 1e6)
        if floor:
            line += "  = %.2fx / %.2fx two plain picture copies" % (med / floor, max(c) / floor)
        print(line)


if __name__ == "__main__":
    main()
