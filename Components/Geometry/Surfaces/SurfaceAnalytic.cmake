# SurfaceAnalytic: analytic surface recognition (planes, cylinders, cones, spheres, tori and
# surfaces of revolution from their control nets), the row and column views and the cached
# property records.
list(APPEND geometry_sources
  Surfaces/agSurfaceAnalytic.cpp
)
list(APPEND geometry_test_sources
  Tests/agSurfaceAnalyticTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSurfaceAnalyticBench.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestRevolve.cpp
)
