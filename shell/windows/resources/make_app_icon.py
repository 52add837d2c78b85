#!/usr/bin/env python3
"""Draws the application icon (48 x 48, 32 bits per pixel) and writes it as a PNG-compressed icon.

The icon is kept in the repository; run this again only to change it:
    python3 make_app_icon.py app_icon.ico
"""
import struct
import sys
import zlib

SIZE = 48
SUPERSAMPLE = 4


def inside_rounded_square(x, y, inset, radius):
    lo, hi = inset, SIZE - inset
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    qx, qy = ax + t * dx, ay + t * dy
    return ((px - qx) ** 2 + (py - qy) ** 2) ** 0.5


def pixel(x, y):
    """Colour (r, g, b, a) of one pixel, averaged over a grid of samples."""
    r = g = b = a = 0.0
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            px = x + (sx + 0.5) / SUPERSAMPLE
            py = y + (sy + 0.5) / SUPERSAMPLE
            if not inside_rounded_square(px, py, 2.0, 10.0):
                continue
            # Background: a diagonal gradient from indigo to teal.
            t = (px + py) / (2 * SIZE)
            cr, cg, cb = 0x3A + (0x0F - 0x3A) * t, 0x2E + (0x9D - 0x2E) * t, 0xA8 + (0xB2 - 0xA8) * t
            # The letter: a white "V" of two strokes.
            stroke = min(distance_to_segment(px, py, 13, 13, 24, 36),
                         distance_to_segment(px, py, 35, 13, 24, 36))
            if stroke <= 3.2:
                cr, cg, cb = 255, 255, 255
            r += cr
            g += cg
            b += cb
            a += 255
    n = SUPERSAMPLE * SUPERSAMPLE
    if a == 0:
        return (0, 0, 0, 0)
    # Colour averaged over the covered samples, coverage as alpha (straight alpha).
    covered = a / 255
    return (round(r / covered), round(g / covered), round(b / covered), round(a / n))


def png_bytes():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter type: none
        for x in range(SIZE):
            row.extend(pixel(x, y))
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def ico_bytes(png):
    # ICONDIR (reserved, type 1 = icon, one image) and one ICONDIRENTRY pointing at the PNG.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(png), 6 + 16)
    return directory + entry + png


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "app_icon.ico"
    png = png_bytes()
    with open(target, "wb") as f:
        f.write(ico_bytes(png))
    if len(sys.argv) > 2:
        with open(sys.argv[2], "wb") as f:
            f.write(png)


if __name__ == "__main__":
    main()
