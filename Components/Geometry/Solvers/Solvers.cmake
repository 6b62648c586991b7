# Solvers: the scalar root finder (Intersection/), linear systems, quadratic and polynomial zeros.
list(APPEND geometry_sources
  Intersection/agZeroin.cpp
  Solvers/agSolve.cpp
)
list(APPEND geometry_test_sources
  Tests/agSolveTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSolveBench.cpp
)
