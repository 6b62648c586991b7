# TedgeFace: where a trimmed edge meets a trimmed face (Intersection/): the steps from raw contacts
# to finished points, the contacts with the face's boundary tedges and their merge.
list(APPEND geometry_sources
  Intersection/agTedgeFace.cpp
)
list(APPEND geometry_test_sources
  Tests/agTedgeFaceTest.cpp
)
