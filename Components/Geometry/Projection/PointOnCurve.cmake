# PointOnCurve: whether a point lies on a spline, a span or a curve, exactly and with the tolerance
# family's records (Projection/).
list(APPEND geometry_sources
  Projection/agPointOn.cpp
)
list(APPEND geometry_test_sources
  Tests/agPointOnTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agPointOnBench.cpp
)
