# CurveSurfacePatch: the point-on test of a surface patch (Projection/), the intersection of one
# polynomial span with one bi-polynomial patch and the curve-surface intersection driver
# (Intersection/), with the curves and surfaces their tests and benchmark share.
list(APPEND geometry_sources
  Projection/agSrfPatchOn.cpp
  Intersection/agPlyBiply.cpp
  Intersection/agCrvSrf.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestCrvSrf.cpp
)
list(APPEND geometry_test_sources
  Tests/agSrfPatchOnTest.cpp
  Tests/agPlyBiplyTest.cpp
  Tests/agCrvSrfTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agCrvSrfBench.cpp
)
