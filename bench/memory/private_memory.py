#!/usr/bin/env python3
"""The private memory of a running program against a goal.

    private_memory.py SECONDS GOAL_KB COMMAND...
    private_memory.py --massif MASSIF_OUT

Starts COMMAND, reads /proc/PID/smaps_rollup (its anonymous pages, which
are RssAnon, and its private dirty pages) every 20 ms for SECONDS, then
interrupts it. Prints the peak of the anonymous pages against GOAL_KB and
where they lay at the peak, mapping by mapping: the C heap ([heap]), other anonymous mappings
(large malloc blocks, which glibc maps one by one, and the arenas of other
threads), thread stacks (the 8 MB mappings, and [stack]) and the data of
the program and its libraries. Private dirty pages are shown beside, but
they also count the page cache's dirty pages of a program just linked.

With --massif, lists the blocks live at the peak of a valgrind massif run,
by the place that allocated them, from 16 KB up.
"""
import os
import signal
import subprocess
import sys
import time


def read_kb(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ':'):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def mappings(pid):
    """(size_kb, private_dirty_kb, name) of every mapping."""
    result = []
    try:
        with open('/proc/%d/smaps' % pid) as f:
            lines = f.read().splitlines()
    except OSError:
        return result
    name, size = None, 0
    for line in lines:
        fields = line.split()
        if '-' in fields[0] and ':' not in fields[0]:
            start, end = (int(x, 16) for x in fields[0].split('-'))
            name = fields[5] if len(fields) > 5 else ''
            size = (end - start) // 1024
        elif fields[0] == 'Anonymous:':
            result.append((size, int(fields[1]), name))
    return result


def kind(size_kb, name):
    if name == '[heap]':
        return 'C heap ([heap])'
    if name == '[stack]' or (name == '' and size_kb == 8192):
        return 'thread stacks'
    if name == '':
        return 'large blocks and thread arenas (anonymous mappings)'
    if name.startswith('/'):
        return 'program and libraries\' data'
    return 'other'


def massif_peak(path):
    """(bytes, place) of the top-level allocation places of the peak snapshot."""
    with open(path) as f:
        text = f.read().splitlines()
    peak = None
    for line in text:
        if line.startswith('heap_tree=peak'):
            peak = True
            places = []
            continue
        if peak and line.startswith('snapshot='):
            break
        if not peak:
            continue
        depth = len(line) - len(line.lstrip(' '))
        fields = line.strip().split(' ', 3)
        if len(fields) < 4:
            continue
        # A node: "nK: BYTES 0xADDR: FUNCTION (FILE:LINE)", indented by its depth.
        if depth == 1:
            places.append([int(fields[1]), fields[3]])
        elif depth == 2 and places and '(in /' in places[-1][1] and ' <- ' not in places[-1][1]:
            # Inside a library: name its caller too.
            places[-1][1] += ' <- ' + fields[3]
    return places if peak else []


def print_massif(path):
    places = massif_peak(path)
    if not places:
        print('no peak snapshot in %s' % path)
        return 1
    print('C heap at its peak, %d KB, by where it was allocated:' % (sum(b for b, _ in places) // 1024))
    for size, place in sorted(places, key=lambda p: -p[0]):
        if size >= 16 * 1024:
            print('  %6d KB  %s' % (size // 1024, place))
    return 0


def main():
    if sys.argv[1] == '--massif':
        return print_massif(sys.argv[2])
    seconds, goal_kb, command = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak_anon, peak_dirty, at_peak = 0, 0, []
    end = time.monotonic() + seconds
    while time.monotonic() < end and child.poll() is None:
        rollup = '/proc/%d/smaps_rollup' % child.pid
        anon = read_kb(rollup, 'Anonymous')
        dirty = read_kb(rollup, 'Private_Dirty')
        if anon is not None and anon > peak_anon:
            peak_anon = anon
            at_peak = mappings(child.pid)
        if dirty is not None:
            peak_dirty = max(peak_dirty, dirty)
        time.sleep(0.02)
    last = read_kb('/proc/%d/smaps_rollup' % child.pid, 'Anonymous')
    if child.poll() is None:
        child.send_signal(signal.SIGINT)
    try:
        child.wait(timeout=10)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
    if not at_peak:
        print('no memory figures read: the program ended at once?')
        return 1
    print('private memory, peak: RssAnon %d KB = %.2fx the goal of %d KB (private dirty %d KB); at the end %s KB'
          % (peak_anon, peak_anon / goal_kb, goal_kb, peak_dirty, last))
    totals = {}
    for size, dirty, name in at_peak:
        totals[kind(size, name)] = totals.get(kind(size, name), 0) + dirty
    for k, v in sorted((kv for kv in totals.items() if kv[1]), key=lambda kv: -kv[1]):
        print('  %-55s %6d KB' % (k, v))
    largest = sorted((m for m in at_peak if m[1] >= 64), key=lambda m: -m[1])
    for size, dirty, name in largest[:8]:
        print('    %6d KB of a %6d KB mapping %s' % (dirty, size, name or '(anonymous)'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
