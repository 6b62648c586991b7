# SubdivisionTrees: the bounding volumes of the subdivision intersections (capsules of curve pieces,
# slabs of surface patches), the span and patch records with their lazily split trees, and the
# curve tree with the leaf record makers (Intersection/).
list(APPEND geometry_sources
  Intersection/agCap.cpp
  Intersection/agCakes.cpp
  Intersection/agPly.cpp
  Intersection/agScvTree.cpp
  Intersection/agBiply.cpp
)
list(APPEND geometry_test_sources
  Tests/agCapTest.cpp
  Tests/agCakeTest.cpp
  Tests/agPlyTest.cpp
  Tests/agScvTreeTest.cpp
  Tests/agBiplyTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agSubdivisionBench.cpp
)
