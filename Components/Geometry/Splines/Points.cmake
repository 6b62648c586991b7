# Points: the point, the control-point list, the list of control-point lists and the spline array.
list(APPEND geometry_sources
  Splines/agPoint.cpp
  Splines/agSpArray.cpp
)
list(APPEND geometry_test_sources
  Tests/agPointTest.cpp
  Tests/agSpArrayTest.cpp
)
