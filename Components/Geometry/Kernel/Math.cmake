# Math: vector, matrix and scalar functions and the min-max boxes.
list(APPEND geometry_sources
  Kernel/agVector.cpp
  Kernel/agBox.cpp
)
list(APPEND geometry_test_sources
  Tests/agVectorTest.cpp
  Tests/agBoxTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agVectorBench.cpp
)
