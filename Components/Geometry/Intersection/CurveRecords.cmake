# CurveRecords: the ordered store of curve-curve intersection records and the candidate finders of
# one Bezier span against a line, a circle and a sphere (Intersection/).
list(APPEND geometry_sources
  Intersection/agCurveRecords.cpp
  Intersection/agBezCandidates.cpp
)
list(APPEND geometry_test_sources
  Tests/agCurveRecordsTest.cpp
  Tests/agBezCandidatesTest.cpp
)
list(APPEND geometry_bench_sources
  bench/agCurveRecordsBench.cpp
)
