# Fitting: conic pieces through shoulder points and the fit of parameter curves by rational cubic
# pieces (the mapping of (u, v) curves through surfaces that uses them is agCrvFitUv.cpp of
# JoiningGeometry.cmake).
list(APPEND geometry_sources
  Solvers/agConicShoulder.cpp
  Solvers/agFitPcrv.cpp
)
list(APPEND geometry_test_sources
  Tests/agConicShoulderTest.cpp
  Tests/agFitPcrvTest.cpp
  Tests/agCrvFitUvTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agFitBench.cpp
)
