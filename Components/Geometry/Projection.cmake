# Projection: closest points on splines, curves and power-basis spans, and the conversion
# interface's curve conversion and curve queries (Projection/).
list(APPEND geometry_sources
  Projection/agClosest.cpp
  Projection/agConvert.cpp
  Projection/agGenIter.cpp
)
list(APPEND geometry_test_sources
  Tests/agClosestTest.cpp
  Tests/agConvertTest.cpp
  Tests/agGenIterTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agClosestBench.cpp
)
