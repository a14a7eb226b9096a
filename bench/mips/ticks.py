#!/usr/bin/env python3
"""MIPS instructions a tick, from the records of the counter plugin
(bench/mips/counter.c): every thread, everything between two shown frames.

    ticks.py FLOOR_RECORDS QX_RECORDS QXRUN_RECORDS... [--profiles=N] [--peer=OV_READ_RECORDS]

The floor's records come from bench/mips/floor.c: its first intervals hold
work of a known count (checked exact here), the next ones two plain picture
copies each. The tags of the other records are, in this order (the script
passes them so):
    qx:    scene switch, film frame, film key frame
    qxrun: scene switch, dialogue start, dialogue end, bag frame
and the callbacks of qx: the game's mixer, the film's.

Prints each tick kind's median and largest count, each as a ratio to the
floor, the goals beside them, and the flat profile of the heaviest tick of
each kind. The peer's records (bench/mips/ovread.c, a plain ov_read loop
over the garden's track, one interval for each callback's worth) put the
callback's time in the Vorbis library beside the library's own cost."""
import statistics
import subprocess
import sys

QX_TAGS = ("switch", "film", "key")
QXRUN_TAGS = ("switch", "talk start", "talk end", "bag")
VORBIS_FILES = ("libvorbisidec", "libogg")


class Record:
    def __init__(self, kind, number, total, tags=0, threads=None, callback=0):
        self.kind, self.number, self.total, self.tags = kind, number, total, tags
        self.threads = threads or {}
        self.callback = callback
        self.functions = {}

    def main_thread(self):
        return self.threads.get(0, 0)


class Run:
    """One program's records: frame intervals, callbacks, function names."""

    def __init__(self, path, label, tag_names):
        self.label = label
        self.frames, self.callbacks, self.names = [], [], {}
        current = None
        with open(path) as f:
            for line in f:
                p = line.split()
                if not p:
                    continue
                if p[0] == "T":
                    threads = {}
                    for t in p[6:]:
                        v, c = t.split(":")
                        threads[int(v)] = int(c)
                    current = Record("T", int(p[1]), int(p[2]), int(p[3]), threads)
                    current.skipped = int(p[4])
                    current.ticks = int(p[5])
                    self.frames.append(current)
                elif p[0] == "C":
                    current = Record("C", int(p[1]), int(p[3]), callback=int(p[2]))
                    self.callbacks.append(current)
                elif p[0] == "F" and current is not None:
                    current.functions[int(p[1])] = int(p[2])
                elif p[0] == "S":
                    self.names[int(p[1])] = (p[2], " ".join(p[3:]))
        self.names[0] = ("-", "[no file]")
        # The program's own file: the one its marked functions are in.
        self.program = label.split()[0]
        self.tag_bits = {name: 1 << i for i, name in enumerate(tag_names)}

    def has(self, record, tag):
        return bool(record.tags & self.tag_bits[tag])

    def module_share(self, record, prefixes):
        return sum(c for fid, c in record.functions.items()
                   if self.names.get(fid, ("?", ""))[0].startswith(prefixes))


def demangle(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
        return out.split("\n")[:len(names)]
    except (OSError, subprocess.CalledProcessError):
        return names


def floor_of(path):
    """The median of the floor's copies, once the intervals of a known count
    have been found counted exactly (bench/mips/floor.c)."""
    run = Run(path, "floor", ("skipped",))

    def loop(record):
        return sum(c for fid, c in record.functions.items() if run.names.get(fid, ("", ""))[1] == "knownLoop")

    if len(run.frames) < 8 or len(run.callbacks) != 1:
        sys.exit("the floor program's records are incomplete")
    turn, ret = 3, 2  # knownLoop: three instructions a turn, then its return and delay slot
    checks = [
        ("a loop of 1000 turns", loop(run.frames[1]), 1000 * turn + ret),
        ("a loop of 2000 turns", loop(run.frames[2]), 2000 * turn + ret),
        # the frame holds the kept call and the callback, not the skipped call
        ("a kept call inside a skipped one", loop(run.frames[3]), (500 + 700) * turn + 2 * ret),
        ("a callback", loop(run.callbacks[0]), 700 * turn + ret),
        ("a tag", run.frames[3].tags, 1),
    ]
    # Around the loops: a few calls, returns and the marks' own instructions.
    bounds = [
        ("a skipped call", run.frames[3].skipped, 3000 * turn + ret),
        ("a callback, whole", run.callbacks[0].total, 700 * turn + ret),
        ("the interval of a skipped call and a callback", run.frames[3].total, (500 + 700) * turn + 2 * ret),
    ]
    for what, got, least in bounds:
        if not least <= got < least + 50:
            checks.append((what, got, "%d to %d" % (least, least + 49)))
    for what, got, wanted in checks:
        if got != wanted:
            sys.exit("the counter is wrong: %s counted %d, not %s" % (what, got, wanted))
    copies = [r.total for r in run.frames[4:-1]]
    return statistics.median(copies)


class Kind:
    def __init__(self, name, run, records, value=lambda r: r.total):
        self.name, self.run, self.records, self.value = name, run, records, value

    def values(self):
        return [self.value(r) for r in self.records]

    def median(self):
        v = self.values()
        return statistics.median(v) if v else None

    def max(self):
        v = self.values()
        return max(v) if v else None

    def heaviest(self):
        return max(self.records, key=self.value) if self.records else None


def qx_kinds(run):
    # The first interval is the start, the last one the way out: neither is a tick.
    ticks = run.frames[1:-1]
    film = [r for r in ticks if run.has(r, "film")]
    plain = [r for r in ticks if not run.has(r, "film") and not run.has(r, "switch")]
    mixer = [c for c in run.callbacks if c.callback == 0]
    outside = lambda c: c.total - run.module_share(c, VORBIS_FILES)
    return {
        "plain": Kind("plain tick", run, plain),
        "plain main": Kind("plain tick, main thread", run, plain, Record.main_thread),
        "switch": Kind("scene switch", run, [r for r in ticks if run.has(r, "switch")]),
        "film": Kind("film frame", run, [r for r in film if not run.has(r, "key")]),
        "key": Kind("film key frame", run, [r for r in film if run.has(r, "key")]),
        "callback": Kind("audio callback", run, mixer),
        "callback vorbis": Kind("  inside the Vorbis library", run, mixer,
                                lambda c: run.module_share(c, VORBIS_FILES)),
        "callback own": Kind("  outside it (engine, C library)", run, mixer, outside),
        "callback engine": Kind("  of which the engine's own code", run, mixer,
                                lambda c: run.module_share(c, (run.program,))),
        "film callback": Kind("film's audio callback", run, [c for c in run.callbacks if c.callback == 1]),
    }


def qxrun_kinds(runs):
    kinds = {k: [] for k in ("plain", "switch", "talk first", "talk", "after talk", "bag")}
    for run in runs:
        talking = False
        for r in run.frames[1:-1]:
            if run.has(r, "talk end"):
                kinds["after talk"].append(r)
                talking = False
            elif run.has(r, "talk start"):
                kinds["talk first"].append(r)
                talking = True
            elif talking:
                kinds["talk"].append(r)
            elif run.has(r, "bag"):
                kinds["bag"].append(r)
            elif run.has(r, "switch"):
                kinds["switch"].append(r)
            else:
                kinds["plain"].append(r)
    # Every walk's run shares the function ids of its own file only: keep the run per record.
    owner = {}
    for run in runs:
        for r in run.frames:
            owner[id(r)] = run
    names = {"plain": "plain tick", "switch": "scene switch", "talk first": "first dialogue frame",
             "talk": "dialogue frame (steady)", "after talk": "tick after a talk", "bag": "bag frame"}
    return {k: Kind(names[k], owner, v) for k, v in kinds.items()}


def owner_of(kind, record):
    return kind.run[id(record)] if isinstance(kind.run, dict) else kind.run


def million(v):
    return "%7.2f M" % (v / 1e6) if v is not None else "      - "


def ratio(v, floor):
    return "%6.2fx" % (v / floor) if v is not None else "    - "


def print_profile(kind, top):
    r = kind.heaviest()
    if r is None:
        return
    run = owner_of(kind, r)
    items = sorted(r.functions.items(), key=lambda kv: -kv[1])[:top]
    names = demangle([run.names.get(fid, ("?", "?"))[1] for fid, _ in items])
    whole = "" if kind.value(r) == r.total else ", of %s in the interval" % million(r.total).strip()
    threads = "" if r.kind == "C" else " (threads " + ", ".join(
        "%d: %.2f M" % (t, c / 1e6) for t, c in sorted(r.threads.items())) + ")"
    print("-- %s (%s), the heaviest: interval %d, %s%s%s; shares of the interval" % (
        kind.name.strip(), run.label, r.number, million(kind.value(r)).strip(), whole, threads))
    for (fid, count), name in zip(items, names):
        module = run.names.get(fid, ("?", "?"))[0]
        if len(name) > 70:
            name = name[:67] + "..."
        print("   %8.3f M %5.1f %%  %-70s %s" % (count / 1e6, 100.0 * count / r.total, name, module))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    top = 10
    peer_path = None
    for a in sys.argv[1:]:
        if a.startswith("--profiles="):
            top = int(a.split("=", 1)[1])
        elif a.startswith("--peer="):
            peer_path = a.split("=", 1)[1]
    if len(args) < 3:
        sys.exit(__doc__)
    floor = floor_of(args[0])
    qx = Run(args[1], "qx", QX_TAGS)
    walks = [Run(p, "qxrun " + p.rsplit("/", 1)[-1].split(".")[0], QXRUN_TAGS) for p in args[2:]]
    q = qx_kinds(qx)
    w = qxrun_kinds(walks)
    if peer_path:
        peer = Run(peer_path, "ovread", ())
        # The first interval opens the track, the last closes it.
        q["peer"] = Kind("plain ov_read loop, same track", peer, peer.frames[1:-1],
                         lambda r: peer.module_share(r, VORBIS_FILES))

    print("floor: two plain 307,200-byte copies with the target's memcpy: %.3f M MIPS instructions "
          "(intervals of a known count were counted exactly)" % (floor / 1e6))
    print()
    print("%-36s %-6s %5s  %-9s %-9s %-7s %-7s" % ("tick kind", "from", "count", "median", "max", "median", "max"))
    print("%-36s %-6s %5s  %-9s %-9s %-7s %-7s" % ("", "", "", "", "", "/floor", "/floor"))
    rows = [("qx", q[k]) for k in ("plain", "plain main", "switch", "film", "key")]
    rows += [("qxrun", w[k]) for k in ("plain", "switch", "talk first", "talk", "after talk", "bag")]
    rows += [("qx", q[k]) for k in ("callback", "callback vorbis", "callback own", "callback engine", "film callback")]
    if "peer" in q:
        rows.append(("peer", q["peer"]))
    for src, k in rows:
        print("%-36s %-6s %5d  %s %s %s %s" % (k.name, src, len(k.records), million(k.median()), million(k.max()),
                                            ratio(k.median(), floor), ratio(k.max(), floor)))
    for src, key, kinds in (("qx", "plain", q), ("qxrun", "plain", w)):
        # None at all is the frame that closes a bag or a talk; two, a frame not shown.
        odd = [r for r in kinds[key].records if r.ticks > 1]
        if odd:
            print("%s: %d plain ticks hold more than one game tick (a frame not shown?): intervals %s" % (
                      src, len(odd), ", ".join(str(r.number) for r in odd[:10])))
    # The garden's hint stands over its first hundred or so ticks, which are heavier.
    if len(q["plain"].records) < 300:
        print("qx: only %d plain ticks: the garden's first ticks, under its hint, weigh on the median "
              "(a longer run: QX_BENCH_QX_SECONDS)" % len(q["plain"].records))
    missing = [k.name for _, k in rows if not k.records]
    if missing:
        print("no tick of these kinds was seen (a marker function renamed?): " + ", ".join(missing))

    switch_max = max([v for v in (q["switch"].max(), w["switch"].max()) if v is not None] or [None]) \
        if q["switch"].records or w["switch"].records else None
    goals = [
        ("plain tick, median (qx)", 0.6e6, q["plain"].median()),
        ("heaviest plain tick, main thread (qx)", 1.0e6, q["plain main"].max()),
        ("scene switch, heaviest (qx, qxrun)", 2.0e6, switch_max),
        ("film frame, median (qx)", 0.4e6, q["film"].median()),
        ("film key frame, heaviest (qx)", 0.8e6, q["key"].max()),
        ("first dialogue frame, heaviest (qxrun)", 1.2e6, w["talk first"].max()),
        ("steady dialogue frame, median (qxrun)", 0.3e6, w["talk"].median()),
        ("tick after a talk, heaviest (qxrun)", 2.0e6, w["after talk"].max()),
        ("mixing outside Vorbis, median callback", 0.1e6, q["callback own"].median()),
    ]
    print()
    print("%-42s %-9s %-9s %s" % ("goal", "at most", "now", "met"))
    for name, goal, value in goals:
        met = "-" if value is None else ("yes" if value <= goal else "no")
        print("%-42s %s %s %s" % (name, million(goal), million(value), met))
    if "peer" in q and q["peer"].records and q["callback vorbis"].records:
        r = q["callback vorbis"].median() / q["peer"].median()
        print("%-42s %8.2fx  %6.2fx  %s" % ("Vorbis decode, callback / plain ov_read", 1.05, r,
                                           "yes" if r <= 1.05 else "no"))

    print()
    print("flat profiles, top %d functions by instructions:" % top)
    for _, k in rows:
        if k.name.startswith("  "):
            continue
        print_profile(k, top)


if __name__ == "__main__":
    main()
