# TedgeFace: where a trimmed edge meets a trimmed face (Intersection/): the steps from raw contacts
# to finished points, the contacts with the face's boundary tedges and their merge, the
# intersection itself, and the orientation of a closed shell by a ray through its faces.
list(APPEND geometry_sources
  Intersection/agTedgeFace.cpp
  Intersection/agTeFace.cpp
  Topology/agShellOuter.cpp
)
list(APPEND geometry_test_sources
  Tests/agTedgeFaceTest.cpp
  Tests/agTedgeFaceRecordsTest.cpp
  Tests/agTeFaceTest.cpp
  Tests/agSeamBoundaryTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agTeFaceBench.cpp
)
list(APPEND geometry_support_sources
  Tests/Support/agTestCappedCylinder.cpp
)
