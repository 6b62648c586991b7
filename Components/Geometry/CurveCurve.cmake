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
