# Points: the point, the control-point list and the list of control-point lists.
list(APPEND geometry_sources
  agPoint.cpp
)
list(APPEND geometry_test_sources
  Tests/agPointTest.cpp
)
