# Arithmetic: power-basis arithmetic on coefficient arrays and one-span power-basis splines.
list(APPEND geometry_sources
  agPow.cpp
)
list(APPEND geometry_test_sources
  Tests/agPowTest.cpp
)
