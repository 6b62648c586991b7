# JoiningGeometry: the services of face joining: the closest point of a surface by a kept, lazily
# split tree of span blocks with the patch iteration (Projection/), the model-space image of a
# parameter-space curve (Intersection/) and the mapping of (u, v) B-splines through surfaces.
list(APPEND geometry_sources
  Projection/agClspIt.cpp
  Projection/agClspTree.cpp
  Intersection/agCrvSrfXyzUv.cpp
  Projection/agCrvFitUv.cpp
)
list(APPEND geometry_test_sources
  Tests/agClspItTest.cpp
  Tests/agClspTreeTest.cpp
  Tests/agCrvSrfXyzUvTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agClspTreeBench.cpp
)
# Joining: the common stretch of two tedges and vertex truing, faces joined into shells, and the
# joining side of the conversion interface (Projection/).
list(APPEND geometry_sources
  Projection/agTeOverlap.cpp
  Projection/agFaceJoin.cpp
  Projection/agJoin.cpp
)
list(APPEND geometry_test_sources
  Tests/agTeOverlapTest.cpp
  Tests/agFaceJoinTest.cpp
  Tests/agJoinTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agFaceJoinBench.cpp
)
