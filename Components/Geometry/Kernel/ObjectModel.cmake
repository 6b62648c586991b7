# ObjectModel: the class table and records, start-up, hooks, the clean-up registry and the box
# store, and the generic operations. Included by this folder's CMakeLists.txt.
list(APPEND geometry_sources
  Kernel/agClass.cpp
  Kernel/agKernel.cpp
  Kernel/agGeneric.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestClasses.cpp
  Tests/Support/agTestStream.cpp
)
list(APPEND geometry_test_sources
  Tests/agClassTest.cpp
  Tests/agKernelTest.cpp
  Tests/agGenericTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agGenericBench.cpp
)
