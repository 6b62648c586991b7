# CurveCurve: the intersection of two curves (Intersection/): the driver with its tree walk over
# pairs of curve-tree nodes, and the closed forms for straight segments and circular arcs.
list(APPEND geometry_sources
  Intersection/agCurveCurve.cpp
  Intersection/agCurveLineArc.cpp
)
list(APPEND geometry_test_sources
  Tests/agCurveLineArcTest.cpp
  Tests/agCurveCurveTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agCurveCurveBench.cpp
)

# Polynomial span pairs: shared ends, identical spans, straight and circular spans in closed form,
# the capsule subdivision and the closest-point iteration (Intersection/).
list(APPEND geometry_sources
  Intersection/agPlyPly.cpp
)
list(APPEND geometry_test_sources
  Tests/agPlyPlyTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agPlyPlyBench.cpp
)
