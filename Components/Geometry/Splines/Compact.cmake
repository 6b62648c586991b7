# Compact: flat-array splines and surfaces with pooled evaluation contexts, their kernel classes
# (AG_COMPACT_SURFACE, AG_COMPACT_SPLINE) and the knot-pointer repair of rebuilt records.
list(APPEND geometry_sources
  Splines/agKnotJoin.cpp
  Splines/agCompactEval.cpp
  Splines/agCompactSpline.cpp
  Splines/agCompactSurface.cpp
  Splines/agCompactClass.cpp
)
list(APPEND geometry_test_sources
  Tests/agKnotJoinTest.cpp
  Tests/agCompactSplineTest.cpp
  Tests/agCompactSurfaceTest.cpp
  Tests/agCompactClassTest.cpp
  Tests/agCompactPoolTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agCompactBench.cpp
)
