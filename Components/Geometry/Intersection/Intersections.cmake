# Intersections: the curve-curve, curve-surface, face-face and surface-surface intersection
# headers and their records.
list(APPEND geometry_sources
  Intersection/agIntersect.cpp
  Intersection/agSurfaceIntersect.cpp
)
list(APPEND geometry_test_sources
  Tests/agIntersectTest.cpp
  Tests/agSurfaceIntersectTest.cpp
)
