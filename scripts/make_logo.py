#!/usr/bin/env python3
"""Draws the maker's mark shown above the logo plate: a machined metal badge
with a stepped (sample-and-hold) wave engraved across it.

The PNG is written with only the header, one image-data and the end chunk,
8-bit RGBA, 256 x 155, so that every decoder reads it the same way.

    python3 scripts/make_logo.py resources/pellmoor_mark_metal.png
"""
import math
import struct
import sys
import zlib

W, H = 256, 155
SS = 4  # supersampling per axis, for smooth edges


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def rounded_rect_sd(x, y, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    qx = abs(x - cx) - (hw - r)
    qy = abs(y - cy) - (hh - r)
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return math.hypot(ox, oy) + min(max(qx, qy), 0.0) - r


def wave_y(x):
    """The engraved staircase: a sine held at 14 steps across the badge."""
    left, right = 34.0, 222.0
    steps = 14
    t = clamp((x - left) / (right - left))
    k = min(int(t * steps), steps - 1)
    held = (k + 0.5) / steps
    return 77.5 - 26.0 * math.sin(2.0 * math.pi * held)


def wave_distance(x, y):
    """Distance from (x, y) to the staircase polyline (flats and risers)."""
    left, right = 34.0, 222.0
    steps = 14
    width = (right - left) / steps
    best = 1e9
    for k in range(steps):
        x0 = left + k * width
        x1 = x0 + width
        yk = wave_y(x0 + 0.5 * width)
        dx = 0.0 if x0 <= x <= x1 else min(abs(x - x0), abs(x - x1))
        best = min(best, math.hypot(dx, y - yk))
        if k + 1 < steps:
            yn = wave_y(x1 + 0.5 * width)
            lo, hi = min(yk, yn), max(yk, yn)
            dy = 0.0 if lo <= y <= hi else min(abs(y - lo), abs(y - hi))
            best = min(best, math.hypot(x - x1, dy))
    return best


def shade(x, y):
    """Colour and coverage of one sub-sample: (r, g, b, a) in 0..1."""
    cx, cy = W / 2.0, H / 2.0
    outer = rounded_rect_sd(x, y, cx, cy, 124.0, 73.0, 30.0)
    if outer > 0.0:
        return (0.0, 0.0, 0.0, 0.0)

    # Brushed steel: a diagonal light ramp with fine horizontal streaks.
    streak = 0.035 * math.sin(y * 2.3 + math.sin(y * 0.71) * 3.0)
    base = 0.80 - 0.38 * (y / H) + 0.10 * math.cos((x - 60.0) / 70.0) + streak
    r, g, b = base * 0.96, base * 0.98, base * 1.02

    # Bevel: a bright rim on the upper left, a dark one on the lower right.
    rim = -outer
    if rim < 6.0:
        lit = ((cx - x) / 124.0 + (cy - y) / 73.0) * 0.5
        k = (6.0 - rim) / 6.0
        r += 0.30 * lit * k
        g += 0.30 * lit * k
        b += 0.30 * lit * k

    # Inner recessed field.
    inner = rounded_rect_sd(x, y, cx, cy, 110.0, 59.0, 22.0)
    if inner < 0.0:
        r, g, b = r * 0.72, g * 0.74, b * 0.78
        if inner > -2.0:
            shadow = (2.0 + inner) / 2.0 * (0.5 if y < cy else -0.3)
            r, g, b = r - 0.25 * shadow, g - 0.25 * shadow, b - 0.25 * shadow

    # The engraved staircase with a polished edge below it.
    d = wave_distance(x, y)
    if d < 3.2:
        r, g, b = 0.10, 0.11, 0.12
    elif d < 4.6 and y > wave_y(x):
        r, g, b = r + 0.22, g + 0.22, b + 0.22

    # Four rivets.
    for rx, ry in ((22.0, 22.0), (234.0, 22.0), (22.0, 133.0), (234.0, 133.0)):
        rd = math.hypot(x - rx, y - ry)
        if rd < 5.0:
            v = 0.85 - 0.45 * ((x - rx) + (y - ry)) / 10.0
            r, g, b = v, v, v * 1.03
            if rd > 4.0:
                r, g, b = 0.18, 0.19, 0.2

    return (clamp(r), clamp(g), clamp(b), 1.0)


def render():
    rows = []
    for py in range(H):
        row = bytearray([0])  # filter type: none
        for px in range(W):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = shade(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha > 0.0:
                rgb = [acc[i] / acc[3] for i in range(3)]
            else:
                rgb = [0.0, 0.0, 0.0]
            row += bytes(int(round(c * 255)) for c in rgb)
            row.append(int(round(alpha * 255)))
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/pellmoor_mark_metal.png"
    header = struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
           + chunk(b"IDAT", zlib.compress(render(), 9)) + chunk(b"IEND", b""))
    with open(out, "wb") as f:
        f.write(png)
    print(f"{out}: {len(png)} bytes")


if __name__ == "__main__":
    main()
