#!/usr/bin/env python3
"""Writes TpFrenchCurveTables.cpp: the control polygons of the three stock French curves.

Each curve is drawn as a closed loop of key points (centripetal Catmull-Rom through them), then
sampled between the fixed rows at its joint, denser near the joint, and stretched outside a band
round the joint so that the polygon's extent is exactly the curve's. Every table starts and ends
with the same row, the first and last legs point the same way, one interior row is repeated
where a table wants a tighter bend, and every weight is 1.

    python3 Sketch/Tools/Guides/tools/make_french_curve_tables.py > Sketch/Tools/Guides/TpFrenchCurveTables.cpp
"""
import math
import sys

CURVES = [
    dict(
        count=65, repeat=61,
        xr=(-26.4937, 27.7451), yr=(-7.9994, 9.9633),
        first=[(20.363, 0.2269), (20.0951, 0.1119)], last=(20.6309, 0.3419),
        keys=[(17.6, -1.0), (15.9, -2.2), (17.0, -3.4), (21.0, -4.4), (25.0, -5.0), (26.9, -6.2), (25.0, -7.6),
              (19.0, -8.1), (10.0, -7.6), (0.0, -6.6), (-10.0, -5.6), (-18.0, -5.0), (-23.5, -3.6), (-26.6, -0.6),
              (-25.6, 3.0), (-21.0, 6.0), (-13.0, 8.6), (-4.0, 10.0), (6.0, 9.7), (15.0, 8.6), (22.0, 7.1),
              (26.4, 5.3), (27.8, 3.2), (26.8, 1.6), (24.2, 0.95), (22.2, 0.6)],
    ),
    dict(
        count=59, repeat=None,
        xr=(-34.7194, 35.1354), yr=(-16.9119, 16.653),
        first=[(18.6767, -3.7517), (18.7923, -3.8967)], last=(18.4598, -3.4796),
        keys=[(20.6, -6.2), (24.2, -9.6), (28.6, -12.4), (32.4, -13.4), (33.6, -15.2), (30.5, -16.6),
              (22.0, -17.0), (10.0, -16.3), (-5.0, -14.6), (-20.0, -11.2), (-30.0, -6.2), (-34.8, 0.0),
              (-32.2, 7.0), (-24.0, 13.0), (-12.0, 16.4), (0.0, 16.7), (12.0, 15.6), (22.0, 13.0), (30.0, 9.6),
              (35.2, 5.8), (33.6, 3.2), (27.0, 2.2), (20.5, 1.2), (16.8, 0.0), (16.9, -1.5), (17.6, -2.6)],
    ),
    dict(
        count=92, repeat=88,
        xr=(-34.9236, 34.9554), yr=(-20.1382, 20.3783),
        first=[(5.5877, 11.8726), (5.6656, 12.2847)], last=(5.3849, 10.7998),
        keys=[(6.3, 15.2), (7.8, 18.4), (10.5, 20.1), (15.0, 20.45), (22.0, 19.5), (29.0, 16.0), (33.5, 10.0),
              (35.0, 2.0), (33.5, -6.0), (29.0, -13.0), (22.0, -18.0), (12.0, -20.0), (2.0, -19.4), (-8.0, -20.2),
              (-20.0, -17.6), (-29.0, -12.0), (-34.0, -4.0), (-35.0, 3.0), (-32.0, 11.0), (-25.0, 17.0),
              (-16.0, 19.6), (-8.0, 19.0), (-3.2, 15.8), (-0.6, 11.0), (1.4, 7.2), (3.2, 5.8), (4.5, 7.6),
              (5.0, 9.2)],
    ),
]


def catmull_rom(p0, p1, p2, p3, t):
    """Centripetal Catmull-Rom between p1 and p2."""
    def tj(ti, a, b):
        return ti + math.hypot(b[0] - a[0], b[1] - a[1]) ** 0.5
    t0 = 0.0
    t1 = tj(t0, p0, p1)
    t2 = tj(t1, p1, p2)
    t3 = tj(t2, p2, p3)
    u = t1 + (t2 - t1) * t

    def lerp(a, b, ta, tb):
        if tb == ta:
            return a
        return ((tb - u) / (tb - ta) * a[0] + (u - ta) / (tb - ta) * b[0],
                (tb - u) / (tb - ta) * a[1] + (u - ta) / (tb - ta) * b[1])
    a1 = lerp(p0, p1, t0, t1)
    a2 = lerp(p1, p2, t1, t2)
    a3 = lerp(p2, p3, t2, t3)
    b1 = lerp(a1, a2, t0, t2)
    b2 = lerp(a2, a3, t1, t3)
    return lerp(b1, b2, t1, t2)


def dense_path(loop, start, end, steps=200):
    """Points of the closed loop's spline from key index start forward to key index end."""
    n = len(loop)
    out = []
    i = start
    while i != end:
        p0, p1, p2, p3 = loop[(i - 1) % n], loop[i], loop[(i + 1) % n], loop[(i + 2) % n]
        for k in range(steps):
            out.append(catmull_rom(p0, p1, p2, p3, k / steps))
        i = (i + 1) % n
    out.append(loop[end])
    return out


def resample(path, m, a=0.85):
    """m points strictly inside the path, denser near both ends."""
    lengths = [0.0]
    for p, q in zip(path, path[1:]):
        lengths.append(lengths[-1] + math.hypot(q[0] - p[0], q[1] - p[1]))
    total = lengths[-1]
    out = []
    j = 0
    for i in range(1, m + 1):
        u = i / (m + 1)
        s = total * (u - a * math.sin(2 * math.pi * u) / (2 * math.pi))
        while lengths[j + 1] < s:
            j += 1
        f = (s - lengths[j]) / (lengths[j + 1] - lengths[j])
        out.append((path[j][0] + f * (path[j + 1][0] - path[j][0]), path[j][1] + f * (path[j + 1][1] - path[j][1])))
    return out


def stretch(values, target, fixed, band=1.5):
    """Monotone piecewise-linear map: identity within band of the fixed values, the extremes of
    values onto target."""
    lo, hi = min(fixed) - band, max(fixed) + band
    vmin, vmax = min(values), max(values)
    assert vmin < lo and vmax > hi, (vmin, vmax, lo, hi)

    def f(v):
        if v < lo:
            return target[0] + (v - vmin) * (lo - target[0]) / (lo - vmin)
        if v > hi:
            return hi + (v - hi) * (target[1] - hi) / (vmax - hi)
        return v
    return [f(v) for v in values]


def segments_cross(p, q, r, s):
    def orient(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    d1, d2, d3, d4 = orient(p, q, r), orient(p, q, s), orient(r, s, p), orient(r, s, q)
    return d1 * d2 < 0 and d3 * d4 < 0


def build(curve):
    count, repeat = curve["count"], curve["repeat"]
    p0, p1 = curve["first"]
    pl = curve["last"]
    loop = [p0, p1] + curve["keys"] + [pl]
    distinct_inside = count - 4 - (1 if repeat is not None else 0)
    path = dense_path(loop, 1, len(loop) - 1)
    inside = resample(path, distinct_inside)
    fixed_x = [p0[0], p1[0], pl[0]]
    fixed_y = [p0[1], p1[1], pl[1]]
    xs = stretch([p[0] for p in inside], curve["xr"], fixed_x)
    ys = stretch([p[1] for p in inside], curve["yr"], fixed_y)
    inside = [(round(x, 4), round(y, 4)) for x, y in zip(xs, ys)]
    rows = [p0, p1] + inside + [pl, p0]
    if repeat is not None:
        rows.insert(repeat + 1, rows[repeat])
    assert len(rows) == count, (len(rows), count)
    # The properties the tables promise.
    assert min(r[0] for r in rows) == curve["xr"][0] and max(r[0] for r in rows) == curve["xr"][1]
    assert min(r[1] for r in rows) == curve["yr"][0] and max(r[1] for r in rows) == curve["yr"][1]
    a0 = math.atan2(rows[1][1] - rows[0][1], rows[1][0] - rows[0][0])
    a1 = math.atan2(rows[-1][1] - rows[-2][1], rows[-1][0] - rows[-2][0])
    assert abs(a0 - a1) < 1e-4
    distinct = [r for i, r in enumerate(rows[:-1]) if i == 0 or r != rows[i - 1]] + [rows[0]]
    for i in range(len(distinct) - 1):
        for j in range(i + 2, len(distinct) - 1):
            if i == 0 and j == len(distinct) - 2:
                continue
            assert not segments_cross(distinct[i], distinct[i + 1], distinct[j], distinct[j + 1]), (i, j)
    return rows


def main():
    out = sys.stdout
    out.write("// Written by Sketch/Tools/Guides/tools/make_french_curve_tables.py; edit the generator, not this file.\n")
    out.write("#include \"TpFrenchCurveTables.h\"\n\n")
    for index, curve in enumerate(CURVES, 1):
        rows = build(curve)
        out.write("const double TpFrenchCurveTables::kCurve%d[%d * 3] = {\n" % (index, len(rows)))
        for x, y in rows:
            out.write("    %.4f, %.4f, 1.0,\n" % (x, y))
        out.write("};\n\n")


if __name__ == "__main__":
    main()
