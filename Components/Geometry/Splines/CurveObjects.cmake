# CurveObjects: degree raising and the compatibility of two splines, and the curve objects (wrapping,
# copies, re-parametrisation, merging, splitting at corners, reversal, joining, span stepping).
list(APPEND geometry_sources
  Splines/agDegree.cpp
  Splines/agCurveObjects.cpp
)
list(APPEND geometry_test_sources
  Tests/agDegreeTest.cpp
  Tests/agCurveObjectsTest.cpp
)
