#!/usr/bin/env python3
"""Draws the sample game's later scenes and their sprites as indexed PNG files.

    make-pictures.py DATADIR MUSICDIR SOURCES    (run by "qxkit build")

writes into SOURCES/pictures the pictures of the owl's lawn at dusk
(dusk.png), the orchard beyond it (orchard.png) and the hero's home at night
(home.png), into SOURCES/animations the frames of the animations that live
there (the owl's flight and its back, the wasps, their nest, the stone-bow's
stone, the apple, the fireflies of the ending) and the frames that the
hero's animation draws from his own and from the common images (his flash
when stung, his life bar while he is hurt, the answer when look or take
finds nothing, the first scene's hint), and into SOURCES/common the
game-over banner, the stone-bow's icon and the ammunition icons. The build
makes them into data files as if they lay in game/pictures,
game/animations and game/common.

Every picture and frame shares the palette entries 1 to 37 of the garden
(the sprites, the bag and the status display are drawn with them, whatever
the scene below); a picture's own colours start at 40. The drawing is plain
integer arithmetic, so the files are the same on every build.
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The shared entries, as in game/pictures/garden.png.
SHARED = [
    0x000000, 0x4682C8, 0x538CCD, 0x6096D2, 0x6EA0D7, 0x7BAADC, 0x88B4E1, 0x96BEE6,
    0xA3C8EB, 0xB0D2F0, 0xBEDCF5, 0x78AA6E, 0x5A9650, 0x50A03C, 0x3C822D, 0xC8B482,
    0xE6D7B4, 0xC8B996, 0xAA3C32, 0x822823, 0xFAE678, 0x5A3C28, 0x785032, 0x6E4B28,
    0x287828, 0x46963C, 0xF0F0EB, 0xDC323C, 0xFAD23C, 0xFFDC50, 0xFFF0A0, 0x28283C,
    0x50506E, 0xE68C32, 0xAA5A1E, 0xFAFAFA, 0xE1E6F0, 0x141414,
]
PATH = 15        # the pale path, the same in the garden and beyond
DARK_WOOD = 21
OWL_BROWN = 22
GOLD = 28
MOON = 30
STAR = 35
INK = 37
RED = 27
YELLOW = 29
STONE_GREY = 36


def palette(own):
    """The shared entries, then black up to 39, then the picture's own from 40."""
    colours = SHARED + [0] * (40 - len(SHARED)) + own
    return colours + [0] * (256 - len(colours))


class Canvas:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x1, y1, x2, y2, c):
        """Fills columns x1..x2 and rows y1..y2, bounds included."""
        for y in range(max(y1, 0), min(y2, self.h - 1) + 1):
            for x in range(max(x1, 0), min(x2, self.w - 1) + 1):
                self.px[y][x] = c

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(cy - ry, cy + ry + 1):
            for x in range(cx - rx, cx + rx + 1):
                if (x - cx) ** 2 * ry * ry + (y - cy) ** 2 * rx * rx <= rx * rx * ry * ry:
                    self.put(x, y, c)

    def triangle(self, apex_x, apex_y, base_y, half_width, c):
        """An upright triangle: apex on top, a flat base below it."""
        for y in range(apex_y, base_y + 1):
            half = half_width * (y - apex_y) // max(base_y - apex_y, 1)
            for x in range(apex_x - half, apex_x + half + 1):
                self.put(x, y, c)

    def bands(self, y1, y2, colours):
        """Horizontal bands from y1 to y2, one per colour, top to bottom."""
        n = len(colours)
        for y in range(y1, y2 + 1):
            c = colours[min((y - y1) * n // (y2 - y1 + 1), n - 1)]
            for x in range(self.w):
                self.px[y][x] = c

    def stars(self, y_limit, count, seed):
        state = seed
        for _ in range(count):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            x = state % self.w
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            y = state % y_limit
            self.put(x, y, STAR)

    def save(self, path, colours):
        raw = b"".join(b"\x00" + bytes(row) for row in self.px)
        plte = b"".join(struct.pack(">I", c)[1:] for c in colours)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 3, 0, 0, 0)))
            f.write(chunk(b"PLTE", plte))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def read_png_indexed(path):
    """The pixels of an 8-bit indexed PNG source, rows of palette indexes."""
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    rows, prev, stride = [], bytearray(w), w + 1
    for y in range(h):
        f, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(w):
            a = line[x - 1] if x else 0
            b, c = prev[x], prev[x - 1] if x else 0
            if f == 1:
                line[x] = (line[x] + a) & 0xFF
            elif f == 2:
                line[x] = (line[x] + b) & 0xFF
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(list(line))
        prev = line
    return rows


def doubled(canvas):
    """The canvas at twice its size, each pixel a 2x2 block."""
    c = Canvas(canvas.w * 2, canvas.h * 2)
    c.px = [[p for p in row for _ in (0, 1)] for row in canvas.px for _ in (0, 1)]
    return c


# Capitals of 5x7 pixels, one string a row, for the titles and for the few
# words the game shows the player.
GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    ":": ["00000", "01100", "01100", "00000", "01100", "01100", "00000"],
    "?": ["01110", "10001", "00001", "00110", "00100", "00000", "00100"],
    " ": ["00000"] * 7,
}


def text(canvas, words, y, scale, colour, x=None):
    """Writes the words from column x, or centred across the canvas, glyph
    pixels scale wide."""
    width = len(words) * 6 * scale - scale
    if x is None:
        x = (canvas.w - width) // 2
    for ch in words:
        for j, row in enumerate(GLYPHS[ch]):
            for i, bit in enumerate(row):
                if bit == "1":
                    canvas.rect(x + i * scale, y + j * scale, x + (i + 1) * scale - 1, y + (j + 1) * scale - 1, colour)
        x += 6 * scale


def tree(c, x, ground, height, trunk, crown):
    c.rect(x - 5, ground - height // 2, x + 5, ground, trunk)
    c.ellipse(x, ground - height // 2 - height // 4, height // 3, height // 3, crown)


def lawn(c, grass, path_rows=(440, 470)):
    """The ground the hero walks on: rows 372 to 479, a pale path across it."""
    c.bands(372, 479, grass)
    c.rect(0, path_rows[0], 639, path_rows[1], PATH)


# The owl's lawn at dusk: a sky fading from violet to a last orange glow
# over dark hills, a rising moon, an old oak where the owl lives, and the
# pale path running on west.
#
# The talk with the owl is held here, and the dialogue screen writes its
# lines in the entries of the picture's palette nearest to its two colours,
# (255, 246, 202) for the chosen answer and (250, 198, 109) for the others.
# The last two entries are there to be those nearest: an almost white for
# the chosen answer and an orange for the others, which stand apart at a
# glance (the shared pale yellow, (250, 230, 120), would otherwise serve
# the others, and the shared off-white the chosen one).
DUSK_OWN = [0x2A2350, 0x3C2C64, 0x5A3470, 0x7C3C6E, 0xA0466A, 0xC85A5A, 0xE6824B,
            0x3A2A46, 0x2C3A32, 0x3E5A3C, 0x4A6A44, 0x241C2A, 0xFFFFE6, 0xFAB258]


def dusk():
    c = Canvas(640, 480)
    c.bands(0, 330, [40, 41, 42, 43, 44, 45, 46])
    c.stars(120, 40, 7)
    c.ellipse(520, 70, 22, 22, MOON)
    c.ellipse(530, 64, 18, 18, 41)  # the moon is a crescent
    for i, x in enumerate(range(-40, 700, 120)):
        c.ellipse(x, 360, 90, 40 + (i % 3) * 12, 47)
    lawn(c, [48, 49, 50])
    tree(c, 90, 400, 220, 51, 48)
    tree(c, 600, 392, 160, 51, 48)
    return c, palette(DUSK_OWN)


# The orchard, west of the owl's lawn, in the last light: an apple tree to
# the east, a great oak in the west whose low branch holds the wasps' nest
# over the path, and the way home at the lawn's west end.
ORCHARD_OWN = [0x1E2446, 0x2E3060, 0x46407A, 0x6A5088, 0x3A4A34, 0x4E6440, 0x5C7A4C,
               0x4A3020, 0x2E4A2A, 0x3C6432, 0x44703A]


def orchard():
    c = Canvas(640, 480)
    c.bands(0, 371, [40, 41, 42, 43])
    c.stars(200, 60, 11)
    lawn(c, [44, 45, 46])
    # The oak: its trunk stands off the path, its branch reaches over it.
    c.rect(40, 160, 70, 439, 47)
    c.rect(70, 200, 250, 214, 47)
    c.ellipse(110, 150, 110, 70, 48)
    c.ellipse(220, 180, 60, 36, 49)
    # The apple tree, its crown full of leaves that hide the apple.
    c.rect(470, 250, 486, 439, 47)
    c.ellipse(478, 230, 70, 54, 49)
    for x, y in ((440, 210), (500, 200), (520, 250), (450, 255)):
        c.ellipse(x, y, 4, 4, 50)
    return c, palette(ORCHARD_OWN)


# The hero's home at night: a cottage with lit windows under the stars,
# the path leading up to its door.
HOME_OWN = [0x141C3C, 0x1E2A52, 0x2A3A68, 0x2A3A2A, 0x34483A, 0x3E5646, 0x6A3C2A,
            0x8C5032, 0x4A2A24, 0xF5C85A]


def home(the_end=False):
    """The ending's picture; the film of the walk home shows it without the
    words."""
    c = Canvas(640, 480)
    c.bands(0, 371, [40, 41, 42])
    c.stars(300, 120, 5)
    c.ellipse(90, 80, 26, 26, MOON)
    lawn(c, [43, 44, 45])
    # The cottage.
    c.rect(300, 230, 540, 371, 47)
    c.triangle(420, 150, 230, 140, 46)
    c.rect(400, 300, 440, 371, 48)
    c.rect(330, 260, 370, 295, 49)
    c.rect(470, 260, 510, 295, 49)
    c.rect(490, 170, 506, 215, 48)
    if the_end:
        text(c, "THE END", 40, 8, MOON)
        text(c, "PRESS ENTER", 116, 3, STAR)
    return c, palette(HOME_OWN)


def sprite(w, h):
    return Canvas(w, h, 0)


def owl_flying(wings_up):
    """The owl in flight, 40x30 (doubled, as the sitting owl is): its body as
    it sits, its wings spread."""
    c = sprite(40, 30)
    c.ellipse(20, 16, 7, 10, OWL_BROWN)
    c.ellipse(20, 19, 4, 6, 16)
    c.put(17, 11, GOLD)
    c.put(23, 11, GOLD)
    c.put(17, 12, INK)
    c.put(23, 12, INK)
    for side in (-1, 1):
        for i in range(13):
            lift = (12 - i) * 2 // 3 if wings_up else (i * 2) // 3
            top = 14 - lift if wings_up else 12 + lift
            for y in range(top, top + 4):
                c.put(20 + side * (7 + i), y, DARK_WOOD if i > 9 else OWL_BROWN)
    return doubled(c)


def wasps(phase):
    """The swarm, 36x24 doubled: five wasps, striped yellow and ink, their
    pale wings flickering."""
    c = sprite(36, 24)
    spots = ((2, 6), (14, 3), (26, 8), (7, 16), (21, 17)) if phase == 0 else \
        ((4, 8), (15, 5), (27, 4), (5, 17), (22, 15))
    for x, y in spots:
        c.rect(x, y, x + 7, y + 3, YELLOW)
        c.rect(x + 2, y, x + 2, y + 3, INK)
        c.rect(x + 5, y, x + 5, y + 3, INK)
        c.put(x + 7, y + 2, INK)
        c.rect(x + 2, y - 2 + phase, x + 4, y - 1 + phase, STAR)
    return doubled(c)


def nest(broken):
    """The grey paper nest, 30x36 hanging; split open on the ground, 36x14."""
    if broken:
        c = sprite(36, 14)
        c.ellipse(10, 8, 9, 5, STONE_GREY)
        c.ellipse(26, 9, 9, 4, 17)
        return c
    c = sprite(30, 36)
    c.rect(14, 0, 15, 4, DARK_WOOD)
    c.ellipse(15, 20, 13, 15, 17)
    for y in range(10, 34, 5):
        c.rect(5, y, 25, y, STONE_GREY)
    c.ellipse(15, 30, 3, 2, INK)
    return c


def stone():
    """A stone, 12x12: pale, ringed in ink so that the sky does not swallow it."""
    c = sprite(12, 12)
    c.ellipse(5, 5, 5, 5, INK)
    c.ellipse(5, 5, 4, 4, STONE_GREY)
    c.rect(6, 6, 7, 7, 17)
    return c


def apple():
    """The apple, 12x14 doubled."""
    c = sprite(12, 14)
    c.ellipse(6, 8, 5, 5, RED)
    c.rect(6, 0, 6, 3, DARK_WOOD)
    c.rect(7, 1, 9, 2, 24)
    c.put(4, 6, STAR)
    return doubled(c)


def leaves(phase):
    """A clump of the apple tree's leaves, 26x16, stirring in the wind."""
    c = sprite(26, 16)
    for i, (x, y) in enumerate(((4, 4), (12, 2), (20, 5), (7, 10), (16, 11))):
        c.ellipse(x + (phase if i % 2 else -phase), y, 4, 3, 25 if i % 2 else 24)
    return c


def fireflies(phase):
    """Five fireflies, 60x40, two of them dark in turn: a pale spark in a
    yellow glow."""
    c = sprite(60, 40)
    for i, (x, y) in enumerate(((5, 30), (20, 8), (34, 22), (50, 5), (55, 34))):
        if (i + phase) % 3 != 0:
            c.rect(x - 1, y - 1, x + 1, y + 1, YELLOW)
            c.put(x, y, MOON)
    return c


def from_png(name):
    """A canvas of a committed source image, a path from game/."""
    rows = read_png_indexed(os.path.join(HERE, "..", name))
    c = Canvas(len(rows[0]), len(rows))
    c.px = rows
    return c


def hero_flash():
    """The hero as he is stung: his standing frame, all but its darkest
    lines turned red. His hurt motion shows it every other tick."""
    c = from_png("animations/hero-stand.png")
    c.px = [[p if p in (0, INK, DARK_WOOD) else RED for p in row] for row in c.px]
    return c


def owl_back():
    """The owl turned away: its sitting frame with the face covered by the
    back of its head, two folded wings drawn down its back."""
    c = from_png("animations/owl.png")
    body = [[x for x, p in enumerate(row) if p] for row in c.px]
    for y, xs in enumerate(body):
        # The ear tufts, in the top rows, stay as they are.
        if xs and y >= 16:
            for x in xs:
                c.px[y][x] = OWL_BROWN
    for y in range(30, 56):
        for x in (18 + (y - 30) // 4, 33 - (y - 30) // 4):
            c.put(x, y, DARK_WOOD)
            c.put(x + 1, y, DARK_WOOD)
    return c


def panel(w, h, fill, edge):
    c = sprite(w, h)
    c.rect(0, 0, w - 1, h - 1, edge)
    c.rect(2, 2, w - 3, h - 3, fill)
    return c


def nothing_here():
    """The answer, over the hero's head, when look or take finds nothing."""
    c = panel(156, 26, STAR, INK)
    text(c, "NOTHING HERE", 6, 2, INK)
    return c


def hint():
    """The first scene's hint after the opening film: what to do, and how."""
    c = panel(440, 54, 31, GOLD)
    text(c, "FIND THE WAY HOME", 8, 2, GOLD)
    text(c, "ARROWS: WALK  RETURN: BAG  ALT: ACT", 30, 2, STAR)
    return c


def life_sheets():
    """The life bar of the status display as the hero's animation shows it
    while he is hurt: the panel with the bar of each damage level 1 to 10
    in its twelve frames, a sheet of twelve 100x32 cells a level. It lies
    where the status display puts them (panel at 386, 19; bar at 409, 37),
    so the two look the same."""
    frame, bar = from_png("common/life-bar-panel.png"), from_png("common/life-bar.png")
    sheets = {}
    for level in range(1, 11):
        sheet = sprite(100 * 12, 32)
        for k in range(12):
            for y in range(32):
                sheet.px[y][100 * k:100 * k + 100] = frame.px[y][:]
            for y in range(8):
                for x in range(64):
                    p = bar.px[8 * level + y][64 * k + x]
                    if p:
                        sheet.px[18 + y][100 * k + 23 + x] = p
        sheets[f"life-{level}"] = sheet
    return sheets


def stone_bow():
    """The stone-bow's icon, 40x10, the last of the weapon icons: a gold
    fork ringed in ink, its white band pulled back, so that it stands out
    on the bag's brown and on the status display's slate."""
    c = sprite(40, 10)
    c.rect(1, 3, 22, 6, INK)
    c.rect(2, 4, 21, 5, GOLD)
    for i in range(8):
        c.rect(21 + i, 3 - i // 2, 23 + i, 4 - i // 2, INK)
        c.rect(21 + i, 5 + i // 2, 23 + i, 6 + i // 2, INK)
    for i in range(7):
        c.put(22 + i, 3 - i // 2, GOLD)
        c.put(22 + i, 6 + i // 2, GOLD)
    # The band runs from both prongs back to the stone in its pouch.
    for y in range(10):
        c.rect(29 + (5 - abs(y - 5)), y, 30 + (5 - abs(y - 5)), y, STAR)
    c.ellipse(36, 5, 3, 3, INK)
    c.rect(35, 4, 37, 6, STONE_GREY)
    return c


def ammo():
    """The ammunition icons, two rows of five 40x8 cells showing 0 to 4 of
    them: stones, then bolts, each outlined in ink."""
    c = sprite(200, 16)
    for row in (0, 1):
        for count in range(5):
            for i in range(count):
                x, y = 40 * count + 10 * i + 1, 8 * row
                if row == 0:
                    c.ellipse(x + 3, y + 3, 3, 3, INK)
                    c.ellipse(x + 3, y + 3, 2, 2, STAR)
                else:
                    c.rect(x, y + 2, x + 7, y + 5, INK)
                    c.rect(x + 1, y + 3, x + 6, y + 4, 33)
    return c


def game_over():
    """The banner of a lost game, 454x80, with what to do next."""
    c = panel(454, 80, 19, GOLD)
    c.rect(4, 4, 449, 75, 18)
    c.rect(6, 6, 447, 73, 19)
    text(c, "GAME OVER", 10, 5, 16)
    text(c, "PRESS ENTER TO TRY AGAIN", 54, 2, STAR)
    return c


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make-pictures.py DATADIR MUSICDIR SOURCES")
    out = sys.argv[3]
    os.makedirs(f"{out}/pictures", exist_ok=True)
    os.makedirs(f"{out}/animations", exist_ok=True)
    os.makedirs(f"{out}/common", exist_ok=True)
    shared = palette([])
    for name, (canvas, colours) in (("dusk", dusk()), ("orchard", orchard()), ("home", home(the_end=True))):
        canvas.save(f"{out}/pictures/{name}.png", colours)
    frames = {
        "owl-fly-up": owl_flying(True), "owl-fly-down": owl_flying(False),
        "wasps1": wasps(0), "wasps2": wasps(1),
        "nest": nest(False), "nest-broken": nest(True),
        "stone": stone(), "apple": apple(), "leaves1": leaves(0), "leaves2": leaves(1),
        "fireflies1": fireflies(0), "fireflies2": fireflies(1), "fireflies3": fireflies(2),
        "owl-back": owl_back(), "hero-flash": hero_flash(), "nothing-here": nothing_here(), "hint": hint(),
    }
    frames.update(life_sheets())
    for name, canvas in frames.items():
        canvas.save(f"{out}/animations/{name}.png", shared)
    for name, canvas in (("game-over", game_over()), ("stone-bow", stone_bow()), ("ammo", ammo())):
        canvas.save(f"{out}/common/{name}.png", shared)


if __name__ == "__main__":
    main()
