#!/usr/bin/env python3
"""Draws the raster images of the web interface into templates/img/.

    scripts/make_images.py [--out DIR]

Writes Vyrn_API_logo.png (the start page's logo: the mark and the word "VYRN" with the line
"API CONNECTOR") and favicon.ico (the mark at 16, 32 and 48 pixels, each a PNG inside the ICO
container). The navigation bar's white mark, Vyrn_logo_white.svg, is written by hand and has the
same geometry as the mark drawn here.

Only the Python 3 standard library is used: shapes are drawn from their distance functions with
one pixel of anti-aliasing, and the PNG files are written with zlib and struct. The output is the
same byte for byte on every run, so the committed images change only when this script does.
"""

import argparse
import math
import os
import struct
import zlib

# Colours (r, g, b) in 0..255, from the Bootstrap palette the pages use.
BLUE_LIGHT = (61, 139, 253)   # #3d8bfd
BLUE_DARK = (10, 88, 202)     # #0a58ca
WHITE = (255, 255, 255)
INK = (33, 37, 41)            # #212529
MUTED = (108, 117, 125)       # #6c757d


class Canvas:
    """A premultiplied-free RGBA canvas of floats; shapes are composited with "over"."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, bbox, coverage, colour):
        """Composites colour over the pixels of bbox, weighted by coverage(x, y) in 0..1.

        colour is an (r, g, b) tuple or a function (x, y) -> (r, g, b)."""
        x0, y0, x1, y1 = bbox
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.width, int(math.ceil(x1)) + 1)
        y1 = min(self.height, int(math.ceil(y1)) + 1)
        for y in range(y0, y1):
            cy = y + 0.5
            row = y * self.width
            for x in range(x0, x1):
                cx = x + 0.5
                a = coverage(cx, cy)
                if a <= 0.0:
                    continue
                r, g, b = colour(cx, cy) if callable(colour) else colour
                px = self.pixels[row + x]
                out_a = a + px[3] * (1.0 - a)
                for i, c in enumerate((r, g, b)):
                    px[i] = (c * a + px[i] * px[3] * (1.0 - a)) / out_a
                px[3] = out_a

    def to_png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # filter: none
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                raw += bytes((channel(r), channel(g), channel(b), channel(a * 255.0)))
        return encode_png(self.width, self.height, bytes(raw))


def channel(value):
    return max(0, min(255, int(round(value))))


def encode_png(width, height, raw_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw_rows, 9))
            + chunk(b"IEND", b""))


def encode_ico(pngs):
    """An ICO file whose images are PNG files; pngs is a list of (size, png bytes)."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries = b""
    images = b""
    for size, png in pngs:
        dimension = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(png), offset)
        images += png
        offset += len(png)
    return header + entries + images


# --- Shapes -------------------------------------------------------------------------------------

def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def stroke_segment(canvas, p, q, width, colour):
    """A line from p to q with round ends."""
    half = width / 2.0
    (px, py), (qx, qy) = p, q
    dx, dy = qx - px, qy - py
    length2 = dx * dx + dy * dy or 1e-12

    def coverage(x, y):
        t = clamp01(((x - px) * dx + (y - py) * dy) / length2)
        ex, ey = x - (px + t * dx), y - (py + t * dy)
        return clamp01(half + 0.5 - math.hypot(ex, ey))

    bbox = (min(px, qx) - half - 1, min(py, qy) - half - 1, max(px, qx) + half + 1, max(py, qy) + half + 1)
    canvas.paint(bbox, coverage, colour)


def stroke_polyline(canvas, points, width, colour):
    for p, q in zip(points, points[1:]):
        stroke_segment(canvas, p, q, width, colour)


def stroke_arc(canvas, centre, radius, start, end, width, colour, steps=24):
    """An arc from angle start to end (degrees; 0 points right, 90 points down), as short lines."""
    cx, cy = centre
    points = []
    for i in range(steps + 1):
        angle = math.radians(start + (end - start) * i / steps)
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    stroke_polyline(canvas, points, width, colour)


def fill_disc(canvas, centre, radius, colour):
    cx, cy = centre

    def coverage(x, y):
        return clamp01(radius + 0.5 - math.hypot(x - cx, y - cy))

    canvas.paint((cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1), coverage, colour)


def fill_convex_polygon(canvas, points, colour):
    """A convex polygon given clockwise on screen (y down)."""
    edges = []
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        nx, ny = by - ay, ax - bx  # outward normal for clockwise order with y pointing down
        n = math.hypot(nx, ny)
        edges.append((ax, ay, nx / n, ny / n))

    def coverage(x, y):
        distance = max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)
        return clamp01(0.5 - distance)

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    canvas.paint((min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1), coverage, colour)


# --- The mark -----------------------------------------------------------------------------------
# Designed on a 32 x 32 grid, the same as Vyrn_logo_white.svg: a hexagon standing on a point, and
# a "V" whose two upper ends and lower point are the nodes it connects.

MARK_HEXAGON = [(16 + 14.5 * math.cos(math.radians(-90 + 60 * k)),
                 16 + 14.5 * math.sin(math.radians(-90 + 60 * k))) for k in range(6)]
MARK_V = [(10.0, 11.0), (16.0, 22.0), (22.0, 11.0)]
MARK_STROKE = 3.0
MARK_NODE = 2.4


def draw_mark(canvas, left, top, size):
    scale = size / 32.0

    def at(point):
        return (left + point[0] * scale, top + point[1] * scale)

    def gradient(x, y):
        t = clamp01((y - top) / size)
        return tuple(a + (b - a) * t for a, b in zip(BLUE_LIGHT, BLUE_DARK))

    fill_convex_polygon(canvas, [at(p) for p in MARK_HEXAGON], gradient)
    stroke_polyline(canvas, [at(p) for p in MARK_V], MARK_STROKE * scale, WHITE)
    for node in MARK_V:
        fill_disc(canvas, at(node), MARK_NODE * scale, WHITE)


# --- Letters ------------------------------------------------------------------------------------
# Strokes on a grid 90 wide and 110 high (y down); each letter is a list of polylines and arcs.

def _line(*points):
    return ("line", points)


def _arc(cx, cy, r, start, end):
    return ("arc", (cx, cy, r, start, end))


LETTERS = {
    "V": [_line((0, 0), (45, 110), (90, 0))],
    "Y": [_line((0, 0), (45, 55), (90, 0)), _line((45, 55), (45, 110))],
    "R": [_line((0, 110), (0, 0), (55, 0)), _arc(55, 30, 30, -90, 90), _line((55, 60), (0, 60)),
          _line((45, 60), (90, 110))],
    "N": [_line((0, 110), (0, 0), (90, 110), (90, 0))],
    "A": [_line((0, 110), (45, 0), (90, 110)), _line((20, 72), (70, 72))],
    "P": [_line((0, 110), (0, 0), (55, 0)), _arc(55, 30, 30, -90, 90), _line((55, 60), (0, 60))],
    "I": [_line((0, 0), (0, 110))],
    "C": [_arc(55, 55, 55, 50, 310)],
    "O": [_arc(45, 55, 50, 0, 360)],
    "E": [_line((90, 0), (0, 0), (0, 110), (90, 110)), _line((0, 55), (70, 55))],
    "T": [_line((0, 0), (90, 0)), _line((45, 0), (45, 110))],
    " ": [],
}
LETTER_HEIGHT = 110
# Advance widths on the same grid; every other letter is 90 wide.
LETTER_WIDTHS = {"I": 0, "P": 85, "E": 90, " ": 40}


def text_width(text, height, gap):
    scale = height / LETTER_HEIGHT
    return sum(LETTER_WIDTHS.get(letter, 90) * scale for letter in text) + gap * (len(text) - 1)


def draw_text(canvas, text, left, top, height, stroke, gap, colour):
    """Draws text in the stroke letters above; returns the x just past the last letter."""
    scale = height / LETTER_HEIGHT
    x = left
    for letter in text:
        for kind, data in LETTERS[letter]:
            if kind == "line":
                points = [(x + px * scale, top + py * scale) for px, py in data]
                stroke_polyline(canvas, points, stroke, colour)
            else:
                cx, cy, r, start, end = data
                stroke_arc(canvas, (x + cx * scale, top + cy * scale), r * scale, start, end, stroke, colour)
        x += LETTER_WIDTHS.get(letter, 90) * scale + gap
    return x - gap


# --- Images -------------------------------------------------------------------------------------

def start_page_logo():
    # Drawn at twice the 120 pixels the start page shows, so it stays sharp on dense screens.
    height = 240
    name_stroke, line_stroke = 26, 7
    name_width = text_width("VYRN", 110, 44)
    line_width = text_width("API CONNECTOR", 30, 12)
    text_left = height + 36
    width = int(math.ceil(text_left + max(name_width + name_stroke, line_width + line_stroke))) + 4
    canvas = Canvas(width, height)
    draw_mark(canvas, 0, 0, height)
    # Stroke centres are inset by half a stroke so the letters' outer edges line up on the left.
    draw_text(canvas, "VYRN", text_left + name_stroke / 2, 40, 110, name_stroke, 44, INK)
    draw_text(canvas, "API CONNECTOR", text_left + line_stroke / 2, 186, 30, line_stroke, 12, MUTED)
    return canvas.to_png()


def favicon():
    images = []
    for size in (16, 32, 48):
        canvas = Canvas(size, size)
        draw_mark(canvas, 0, 0, size)
        images.append((size, canvas.to_png()))
    return encode_ico(images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Draws the raster images of the web interface.")
    parser.add_argument("--out", default=os.path.join(here, "..", "templates", "img"),
                        help="output directory (default: templates/img)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, data in (("Vyrn_API_logo.png", start_page_logo()), ("favicon.ico", favicon())):
        path = os.path.join(args.out, name)
        with open(path, "wb") as f:
            f.write(data)
        print(f"{os.path.normpath(path)}: {len(data)} bytes")


if __name__ == "__main__":
    main()
