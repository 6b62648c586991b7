#!/usr/bin/env python3
# The workload of agKnotsBench.cpp (a 50-span clamped cubic with points (i, sin 0.4 i), 50 single
# insertions at the span midpoints of a fresh copy) for scipy's interpolate.insert, for comparing
# figures by hand. Run apart from the build, never linked: needs python3-scipy, which the project
# does not install. The full knot vector is the chain's knots with one more outer knot at each end;
# scipy's tck form pads the coefficients to the length of the knot vector.
import time

import numpy as np
from scipy.interpolate import insert

SPANS, DEGREE = 50, 3
knots = np.r_[[0.0] * (DEGREE + 1), np.arange(1, SPANS, dtype=float), [float(SPANS)] * (DEGREE + 1)]
index = np.arange(SPANS + DEGREE)
coefficients = [np.r_[index.astype(float), [0.0] * (DEGREE + 1)],
                np.r_[np.sin(0.4 * index), [0.0] * (DEGREE + 1)]]
repeats = 2000
total = 0.0
for _ in range(repeats):
    tck = (knots.copy(), [c.copy() for c in coefficients], DEGREE)  # the copy, timed apart
    start = time.perf_counter()
    for i in range(SPANS):
        tck = insert(i + 0.5, tck, m=1)
    total += time.perf_counter() - start
print(f'{repeats * SPANS / total / 1e6:.3f} M insertions/s')
