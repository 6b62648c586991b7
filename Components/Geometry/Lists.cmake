# Lists: the sub-structure lists that records carry for pre-computed data.
list(APPEND geometry_sources
  agSubStr.cpp
)
list(APPEND geometry_test_sources
  Tests/agSubStrTest.cpp
)
