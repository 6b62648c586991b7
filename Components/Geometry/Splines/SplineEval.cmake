# SplineEval: the spline and curve records and builders, span lookup, B-spline evaluation, and the
# curve queries and setters (forms, end points, point lists).
list(APPEND geometry_sources
  Splines/agSpline.cpp
  Splines/agSplineClass.cpp
  Splines/agSpan.cpp
  Splines/agSplineEval.cpp
  Splines/agCurveQuery.cpp
  Splines/agCurveSet.cpp
)
list(APPEND geometry_test_sources
  Tests/agSplineTest.cpp
  Tests/agSplineEvalTest.cpp
  Tests/agCurveQueryTest.cpp
  Tests/agCurveClassTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSplineEvalBench.cpp
)
