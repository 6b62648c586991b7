# Intersections: the curve-curve and curve-surface intersection headers and their records.
list(APPEND geometry_sources
  agIntersect.cpp
)
list(APPEND geometry_test_sources
  Tests/agIntersectTest.cpp
)
