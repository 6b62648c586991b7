# Curves: the curve class's remaining methods, the curve list and the curve-list functions.
list(APPEND geometry_sources
  Splines/agCurve.cpp
)
list(APPEND geometry_test_sources
  Tests/agCurveTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agCurveBench.cpp
)
