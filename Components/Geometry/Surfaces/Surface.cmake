# Surface: the B-spline surface records, builders, knots, copies and rational forms, the patch
# store, the patch evaluator and iso-curves, and the class record of AG_SURFACE.
list(APPEND geometry_sources
  Surfaces/agSurface.cpp
  Surfaces/agSurfaceEval.cpp
  Surfaces/agSurfaceClass.cpp
)
list(APPEND geometry_test_sources
  Tests/agSurfaceTest.cpp
  Tests/agSurfaceClassTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSurfaceBench.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestSurfaces.cpp
)
