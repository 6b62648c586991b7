# SurfaceProjection: closest points on surfaces, the normal projection, the point-on tests of
# surfaces (Projection/) and the point-surface distance iterations (Intersection/).
list(APPEND geometry_sources
  Intersection/agSrfDist.cpp
  Intersection/agSrfFoot.cpp
  Projection/agSrfPointOn.cpp
  Projection/agSrfNormal.cpp
  Projection/agSrfClosest.cpp
  Projection/agSrfOn.cpp
)
list(APPEND geometry_test_sources
  Tests/agSrfDistTest.cpp
  Tests/agSrfPointOnTest.cpp
  Tests/agSrfNormalTest.cpp
  Tests/agSrfClosestTest.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestAnalytic.cpp
)
list(APPEND geometry_bench_sources
  bench/agSrfClosestBench.cpp
)
