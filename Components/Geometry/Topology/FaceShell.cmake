# FaceShell: face and shell operations (continuity classes, copies, flips, transposes), closest
# points near a known parameter for joining and tedge evaluation (Projection/).
list(APPEND geometry_sources
  Projection/agJoinClosest.cpp
  Projection/agFaceShell.cpp
  Topology/agShellQuery.cpp
  Projection/agTeDivide.cpp
  Projection/agBndMono.cpp
)
list(APPEND geometry_test_sources
  Tests/agJoinClosestTest.cpp
  Tests/agFaceShellTest.cpp
  Tests/agShellCopyTest.cpp
  Tests/agTeDivideTest.cpp
  Tests/agBndMonoTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agJoinClosestBench.cpp
)
