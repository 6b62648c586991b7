# Precomputed: pre-computed span data of splines (the record on the sub-structure list, its hooks,
# the sampled boxes and caps, the zero search and the plane tests that stand in for missing hooks).
list(APPEND geometry_sources
  Splines/agPrc.cpp
)
list(APPEND geometry_test_sources
  Tests/agPrcTest.cpp
)
