# CurveSurfacePatch: the point-on test of a surface patch (Projection/), the intersection of one
# polynomial span with one bi-polynomial patch and the curve-surface intersection driver
# (Intersection/).
list(APPEND geometry_sources
  Projection/agSrfPatchOn.cpp
)
list(APPEND geometry_test_sources
  Tests/agSrfPatchOnTest.cpp
)
