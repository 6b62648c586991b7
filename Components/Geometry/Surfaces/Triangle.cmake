# Triangle: triangular Bezier patches (AG_TRIBEZIER) with their iso-curves and the quotient rule
# for two-parameter rational partials.
list(APPEND geometry_sources
  Surfaces/agTriangle.cpp
)
list(APPEND geometry_test_sources
  Tests/agTriangleTest.cpp
)
