# CurveSurface: the curve-surface intersection records (their ordered store, end codes, pole
# normalisation, cleaning and thinning) and one Bezier span against the analytic surfaces
# (Intersection/).
list(APPEND geometry_sources
  Intersection/agCsxdRecords.cpp
  Intersection/agBezAnalytic.cpp
)
list(APPEND geometry_test_sources
  Tests/agCsxdRecordsTest.cpp
  Tests/agBezAnalyticTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agBezAnalyticBench.cpp
)
