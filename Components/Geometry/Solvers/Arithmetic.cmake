# Arithmetic: power-basis arithmetic on coefficient arrays and one-span power-basis splines; products,
# sums, reciprocals and the first-derivative continuity test of B-splines.
list(APPEND geometry_sources
  Solvers/agPow.cpp
  Solvers/agBsArith.cpp
)
list(APPEND geometry_test_sources
  Tests/agPowTest.cpp
  Tests/agBsArithTest.cpp
)
