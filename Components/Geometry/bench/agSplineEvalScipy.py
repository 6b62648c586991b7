#!/usr/bin/env python3
# The workload of agSplineEvalBench.cpp (a 50-span clamped cubic, 4096 parameters in order and
# shuffled, points and derivatives) for scipy's BSpline.__call__, for comparing figures by hand.
# Run apart from the build, never linked: needs python3-scipy, which the project does not install.
# The full knot vector is the chain's knots with one more outer knot at each end.
import time

import numpy as np
from scipy.interpolate import BSpline

SPANS, DEGREE, COUNT = 50, 3, 4096
knots = np.r_[[0.0] * (DEGREE + 1), np.arange(1, SPANS), [float(SPANS)] * (DEGREE + 1)]
index = np.arange(SPANS + DEGREE)
for dim in (2, 3):
    columns = [index.astype(float), np.sin(0.7 * index)] + ([np.cos(0.3 * index)] if dim == 3 else [])
    spline = BSpline(knots, np.stack(columns, axis=1), DEGREE, extrapolate=False)
    ordered = SPANS * (np.arange(COUNT) + 0.5) / COUNT
    shuffled = ordered.copy()
    np.random.default_rng(12345).shuffle(shuffled)
    for nu in (0, 1, 2):
        for name, x in (('in order', ordered), ('shuffled', shuffled)):
            repeats = 300
            start = time.perf_counter()
            for _ in range(repeats):
                spline(x, nu=nu)
            seconds = time.perf_counter() - start
            print(f'dim {dim} nu {nu} {name}: {repeats * COUNT / seconds / 1e6:.2f} M points/s')
