# Meshes: the mesh classes with full adjacency (vertices, edges, triangular faces), their copy
# through label tables, cascading delete, checks, compares and prints with topology statistics.
list(APPEND geometry_sources
  Meshes/agMesh.cpp
  Meshes/agMeshCheck.cpp
)
list(APPEND geometry_test_sources
  Tests/agMeshTest.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestMesh.cpp
)
list(APPEND geometry_bench_sources
  bench/agMeshBench.cpp
)
