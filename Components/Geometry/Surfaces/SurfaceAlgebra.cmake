# SurfaceAlgebra: surface evaluation into point grids with unit normals, power-basis patches, the
# unit-square maps, patch extraction and basis conversions, boundary and power-basis iso-curves, and
# the surface queries and setters on them.
list(APPEND geometry_sources
  Surfaces/agSrfEvaluate.cpp
  Surfaces/agSrfConvert.cpp
  Surfaces/agSrfIso.cpp
  Surfaces/agSrfQuery.cpp
)
list(APPEND geometry_test_sources
  Tests/agSurfaceAlgebraTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSurfaceAlgebraBench.cpp
)
