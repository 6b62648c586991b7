# Topology: the trimmed-surface records (tedges, boundaries, faces, shells), their builders and
# class records, and the tedge-face intersection records.
list(APPEND geometry_sources
  Topology/agTopology.cpp
  Topology/agTedgeClass.cpp
  Topology/agFaceClass.cpp
)
list(APPEND geometry_test_sources
  Tests/agTopologyTest.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestTopology.cpp
)
list(APPEND geometry_bench_sources
  bench/agTopologyBench.cpp
)
