# RayPlane: ray distances, the tangent directions of touching surfaces, singular surface points
# and the curve-plane iteration (Intersection/).
list(APPEND geometry_sources
  Intersection/agSingular.cpp
  Intersection/agPlnIter.cpp
)
list(APPEND geometry_test_sources
  Tests/agSingularTest.cpp
  Tests/agPlnIterTest.cpp
)
