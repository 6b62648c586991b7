# Conics: circular arcs, conic pieces and lines as B-splines, the conic recogniser of quadratic
# spans, Romberg integration, and the ray distance (Intersection/) and arc vertex (Projection/)
# they use.
list(APPEND geometry_sources
  Splines/agConic.cpp
  Intersection/agRayDist.cpp
  Projection/agArcVertex.cpp
)
list(APPEND geometry_test_sources
  Tests/agConicTest.cpp
)
