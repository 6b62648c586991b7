# SurfacePatchData: surface clamping, knot removal, transpose and bi-Bezier splits; pre-computed
# patch data (kind 38) with its sampling boxes and cakes; tangent-plane steps and patch-array
# trees; the singular-tedge test and the pcurve-plane iteration.
list(APPEND geometry_sources
  Surfaces/agSurfaceKnots.cpp
  Surfaces/agSrfPrc.cpp
  Surfaces/agSrfPrcBox.cpp
  Surfaces/agSpaTree.cpp
  Projection/agTeSing.cpp
  Intersection/agPecrvPln.cpp
)
list(APPEND geometry_test_sources
  Tests/agSurfaceKnotsTest.cpp
  Tests/agSrfPrcTest.cpp
  Tests/agSpaTreeTest.cpp
  Tests/agTeSingTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSrfPrcBench.cpp
)
