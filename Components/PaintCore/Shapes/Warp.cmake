# Warp: the B-spline deformation lattice and the renderer of warp shapes. Included by this
# folder's CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  Shapes/WarpSpline.cpp
  Shapes/ShapeWarpRenderer.cpp
)
list(APPEND paintcore_test_sources
  Tests/WarpSplineTest.cpp
  Tests/ShapeWarpRendererTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/WarpBench.cpp
)
