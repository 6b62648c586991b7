# FaceClassify: face boundaries against parameter lines and the crossing count of one tedge
# (Intersection/), the point-in-face classification and the iso-parameter curves of a face
# (Projection/).
list(APPEND geometry_sources
  Intersection/agBndRay.cpp
  Projection/agFaceClassify.cpp
  Projection/agFaceIso.cpp
)
list(APPEND geometry_test_sources
  Tests/agBndRayTest.cpp
  Tests/agFaceClassifyTest.cpp
  Tests/agFaceIsoTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agFaceClassifyBench.cpp
)
