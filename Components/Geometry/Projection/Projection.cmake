# Projection: closest points on splines, curves and power-basis spans, and the conversion
# interface's curve conversion and curve queries (Projection/); the small services the later
# kernel calls back: the generic iteration, graph and foot-point derivatives, ray corners,
# direction extrema, second-order derivative algebra and the tedge accessors, with the surface
# point grids and the topology records they work on.
list(APPEND geometry_sources
  Projection/agClosest.cpp
  Projection/agConvert.cpp
  Projection/agGenIter.cpp
  Projection/agPrjDer.cpp
  Projection/agRayCorner.cpp
  Projection/agD2.cpp
  Projection/agTedge.cpp
  Projection/agDirExt.cpp
  Projection/agSurfacePoint.cpp
)
list(APPEND geometry_test_sources
  Tests/agClosestTest.cpp
  Tests/agConvertTest.cpp
  Tests/agGenIterTest.cpp
  Tests/agPrjDerTest.cpp
  Tests/agRayCornerTest.cpp
  Tests/agD2Test.cpp
  Tests/agTedgeTest.cpp
  Tests/agDirExtTest.cpp
  Tests/agSurfacePointTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agClosestBench.cpp
)
