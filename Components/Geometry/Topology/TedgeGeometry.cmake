# TedgeGeometry: the evaluation of trimmed edges by the curve that defines them, the Newton-type
# iterations on tedges and surfaces, the projection derivatives against surfaces (Projection/) and
# the surface-surface point in a plane (Intersection/).
list(APPEND geometry_sources
  Projection/agPrjDerSrf.cpp
  Projection/agTedgeEval.cpp
  Projection/agTedgeIter.cpp
  Intersection/agSsPln.cpp
)
list(APPEND geometry_test_sources
  Tests/agPrjDerSrfTest.cpp
  Tests/agSsPlnTest.cpp
  Tests/agTedgeEvalTest.cpp
  Tests/agTedgeIterTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agTedgeEvalBench.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestCrease.cpp
)
