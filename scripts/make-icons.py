#!/usr/bin/env python3
"""Draws the program's picture and writes res/MAINICON.ico and res/about.bmp.

The picture: an application window (dark frame, blue title bar, white client area) whose
client area shows a closed eye, i.e. "this window is not to be seen". It is drawn from a few
shapes laid out per size so that the lines fall on whole pixels at 16 and 32 pixels.

The icon holds 16x16 and 32x32, each with 16 colours (4 bits, the standard palette) and with
256 colours (8 bits, a palette of the image's own colours), each with a transparency mask.
about.bmp is the 32x32 picture with the 16 standard colours on a desktop-teal background.

Plain python3, no third-party modules; the output depends on nothing but this file.
Usage: scripts/make-icons.py [OUTPUT_DIR]   (default: res/ next to this script)
"""

import math
import os
import struct
import sys

# The 16 standard colours, in the order of the default 4-bit palette.
STANDARD_COLOURS = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, TEAL, SILVER, WHITE = (STANDARD_COLOURS[i] for i in (0, 4, 6, 7, 15))


# ---- shapes: each answers whether a point (x, y) in pixel units lies inside it ----------

def rect(left, top, right, bottom):
    return lambda x, y: left <= x < right and top <= y < bottom


def segment(x0, y0, x1, y1, half_width):
    """A line with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= half_width * half_width

    return inside


def arc(cx, cy, radius, from_degrees, to_degrees, half_width):
    """Part of a circle's outline (angles clockwise from the x axis, y pointing down)."""
    def inside(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx))
        if from_degrees <= angle <= to_degrees:
            return abs(math.hypot(x - cx, y - cy) - radius) <= half_width
        # Round ends, so the lid does not stop square.
        for a in (from_degrees, to_degrees):
            ex = cx + radius * math.cos(math.radians(a))
            ey = cy + radius * math.sin(math.radians(a))
            if (x - ex) ** 2 + (y - ey) ** 2 <= half_width * half_width:
                return True
        return False

    return inside


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


# ---- the picture ------------------------------------------------------------------------

def title_gradient(left, right, rich):
    """Navy on the left; with 256 colours it brightens towards the right like a title bar."""
    if not rich:
        return lambda x, y: NAVY

    def colour(x, y):
        t = max(0.0, min(1.0, (x - left) / (right - left)))
        return (round(0x00 + t * 0x10), round(0x00 + t * 0x60), round(0x80 + t * 0x60))

    return colour


def closed_eye(cx, cy, radius, half_width, lash_length, lash_angles):
    lid = arc(cx, cy, radius, 28, 152, half_width)
    lashes = []
    for angle in lash_angles:
        a = math.radians(angle)
        x0, y0 = cx + radius * math.cos(a), cy + radius * math.sin(a)
        x1, y1 = x0 + lash_length * math.cos(a), y0 + lash_length * math.sin(a)
        lashes.append(segment(x0, y0, x1, y1, half_width * 0.9))
    return union(lid, *lashes)


# At 16 pixels a drawn curve turns to mush, so the small eye is placed pixel by pixel
# ('#' is the lid and the lashes), from the client area's top-left corner. The lashes stay
# short ticks under the lid: drawn on from its ends, they and the lid make an envelope.
SMALL_EYE = [
    "..............",
    "..............",
    ".#..........#.",
    "..##......##..",
    "....######....",
    "...#..##..#...",
]


def pixels_of(art, left, top):
    cells = {(left + x, top + y) for y, line in enumerate(art) for x, ch in enumerate(line)
             if ch == "#"}
    return lambda x, y: (math.floor(x), math.floor(y)) in cells


def layers(size, rich):
    """Shapes from bottom to top, each with a colour function (x, y) -> (r, g, b)."""
    if size == 32:
        frame = (1, 3, 31, 29)
        title_bottom = 11
        close_box = (24, 5, 29, 10)
        # A cross in the close box, one pixel per arm.
        close_cross = pixels_of(["#.#", ".#.", "#.#"], 25, 6)
        eye = closed_eye(16, 10.5, 9.0, 1.1, 3.6, (45, 67, 90, 113, 135))
    else:
        frame = (0, 1, 16, 15)
        title_bottom = 5
        close_box = (12, 2, 14, 4)
        close_cross = None
        eye = pixels_of(SMALL_EYE, 1, 5)
    left, top, right, bottom = frame
    ink = BLACK if not rich else (0x18, 0x18, 0x20)
    stack = [
        (rect(left, top, right, bottom), lambda x, y: BLACK),
        (rect(left + 1, top + 1, right - 1, title_bottom), title_gradient(left, right, rich)),
        (rect(left + 1, title_bottom, right - 1, bottom - 1), lambda x, y: WHITE),
    ]
    if rich:
        # A grey shade along the client area's bottom, a hint of depth.
        stack.append((rect(left + 1, bottom - 2, right - 1, bottom - 1),
                      lambda x, y: (0xD8, 0xD8, 0xD8)))
    stack.append((rect(*close_box), lambda x, y: SILVER))
    if close_cross:
        stack.append((close_cross, lambda x, y: BLACK))
    stack.append((eye, lambda x, y: ink))
    return stack


def render(size, rich):
    """Returns rows of pixels, each (r, g, b) or None where the icon is transparent.

    With 16 colours every pixel takes the colour of the shape that covers most of it (the
    topmost on a tie), so lines stay crisp; with 256 colours the samples are averaged.
    """
    samples = 8 if rich else 4
    stack = layers(size, rich)
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            counts = {}
            sums = {}
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    hit = None
                    for index in range(len(stack) - 1, -1, -1):
                        shape, colour = stack[index]
                        if shape(x, y):
                            hit = index
                            c = colour(x, y)
                            s = sums.setdefault(index, [0, 0, 0])
                            s[0] += c[0]
                            s[1] += c[1]
                            s[2] += c[2]
                            break
                    counts[hit] = counts.get(hit, 0) + 1
            total = samples * samples
            if counts.get(None, 0) * 2 > total:
                row.append(None)
                continue
            if not rich:
                winner = max((n, i) for i, n in counts.items() if i is not None)[1]
                n = counts[winner]
                row.append(tuple(round(v / n) for v in sums[winner]))
            else:
                covered = total - counts.get(None, 0)
                totals = [sum(s[k] for s in sums.values()) for k in range(3)]
                row.append(tuple(round(v / covered) for v in totals))
        pixels.append(row)
    return pixels


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))


def own_palette(pixels):
    """The 16 standard colours, then the image's other colours (rounded until they fit)."""
    colours = sorted({c for row in pixels for c in row if c is not None})
    step = 1
    while True:
        rounded = sorted({tuple(min(255, round(v / step) * step) for v in c) for c in colours}
                         - set(STANDARD_COLOURS))
        if len(rounded) <= 256 - 16:
            break
        step *= 2
    palette = STANDARD_COLOURS + rounded
    return palette + [(0, 0, 0)] * (256 - len(palette))


# ---- file formats -----------------------------------------------------------------------

def dib_rows(indices, bits):
    """Packs rows of palette indices bottom-up, each row padded to 4 bytes."""
    out = bytearray()
    for row in reversed(indices):
        line = bytearray()
        if bits == 8:
            line.extend(row)
        elif bits == 4:
            for i in range(0, len(row), 2):
                line.append((row[i] << 4) | (row[i + 1] if i + 1 < len(row) else 0))
        elif bits == 1:
            for i in range(0, len(row), 8):
                byte = 0
                for j, v in enumerate(row[i:i + 8]):
                    byte |= v << (7 - j)
                line.append(byte)
        line.extend(b"\0" * (-len(line) % 4))
        out.extend(line)
    return bytes(out)


def info_header(width, height, bits, image_size, colours_used):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size,
                       0, 0, colours_used, 0)


def palette_bytes(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)


def icon_image(pixels, bits):
    size = len(pixels)
    palette = STANDARD_COLOURS if bits == 4 else own_palette(pixels)
    # Transparent pixels are black in the colour bits so that the mask alone shows the screen.
    indices = [[0 if c is None else nearest(palette, c) for c in row] for row in pixels]
    mask = [[1 if c is None else 0 for c in row] for row in pixels]
    xor = dib_rows(indices, bits)
    and_mask = dib_rows(mask, 1)
    header = info_header(size, size * 2, bits, len(xor) + len(and_mask), len(palette))
    return header + palette_bytes(palette) + xor + and_mask


def write_icon(path, images):
    """images: list of (size, bits, image bytes)."""
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    data = b""
    for size, bits, image in images:
        colour_count = 1 << bits if bits < 8 else 0
        directory += struct.pack("<BBBBHHII", size, size, colour_count, 0, 1, bits,
                                 len(image), offset + len(data))
        data += image
    with open(path, "wb") as f:
        f.write(directory + data)


def write_bitmap(path, pixels, background):
    rows = [[STANDARD_COLOURS.index(background if c is None else c) for c in row]
            for row in pixels]
    bits = dib_rows(rows, 4)
    size = len(pixels)
    header = info_header(size, size, 4, len(bits), 16)
    palette = palette_bytes(STANDARD_COLOURS)
    offset = 14 + len(header) + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(file_header + header + palette + bits)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res")
    plain = {size: render(size, rich=False) for size in (16, 32)}
    rich = {size: render(size, rich=True) for size in (16, 32)}
    for size in (16, 32):
        for row in plain[size]:
            assert all(c is None or c in STANDARD_COLOURS for c in row), "not a standard colour"
    write_icon(os.path.join(out, "MAINICON.ico"), [
        (16, 4, icon_image(plain[16], 4)),
        (16, 8, icon_image(rich[16], 8)),
        (32, 4, icon_image(plain[32], 4)),
        (32, 8, icon_image(rich[32], 8)),
    ])
    write_bitmap(os.path.join(out, "about.bmp"), plain[32], TEAL)


if __name__ == "__main__":
    main()
