# Spline: the Bezier store, the rest of the spline builders (from a model's knots, whole rings), the length records,
# the kinks switch and the display of splines through the display hook.
list(APPEND geometry_sources
  Splines/agSplineDisplay.cpp
  Splines/agBezStore.cpp
  Splines/agSplineCheck.cpp
  Splines/agSplineStream.cpp
)
list(APPEND geometry_test_sources
  Tests/agSplineBuildTest.cpp
  Tests/agSplineGeomTest.cpp
  Tests/agSplineCheckTest.cpp
  Tests/agSplineStreamTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSplineGeomBench.cpp
)
