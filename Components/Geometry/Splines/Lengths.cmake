# Lengths: arc lengths of curves, splines and spans with the span-length record, and the arc-length
# positions (length to a parameter, point at a length).
list(APPEND geometry_sources
  Splines/agLength.cpp
  Splines/agArcLength.cpp
)
list(APPEND geometry_test_sources
  Tests/agLengthTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agLengthBench.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestCurves.cpp
)
