# Knots: knot insertion and clamping, Bezier and power-basis conversion of spans, copies, division,
# trimming and prolongation of splines, and their re-parametrisation.
list(APPEND geometry_sources
  Splines/agKnots.cpp
  Splines/agBezConvert.cpp
  Splines/agSplineEnds.cpp
  Splines/agReparam.cpp
)
list(APPEND geometry_test_sources
  Tests/agKnotsTest.cpp
  Tests/agSplineEndsTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agKnotsBench.cpp
)
