# TessPlates: plates (AG_PLATE) with their outline curves and slab boxes, and tessellation meshes
# (AG_TSS_MESH) with their item pools and their stream by numbers.
list(APPEND geometry_sources
  Meshes/agPlate.cpp
  Meshes/agTssMesh.cpp
)
list(APPEND geometry_test_sources
  Tests/agPlateTest.cpp
  Tests/agTssMeshTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agTssMeshBench.cpp
)
