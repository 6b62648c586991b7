# Zeros: the zeros of one-dimensional spline functions with their signs and tangency.
list(APPEND geometry_sources
  Solvers/agZeros.cpp
)
list(APPEND geometry_test_sources
  Tests/agZerosTest.cpp
)
