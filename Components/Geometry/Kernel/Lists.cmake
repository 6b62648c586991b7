# Lists: the sub-structure lists that records carry for pre-computed data, and the container
# classes (lists, parts, assemblies).
list(APPEND geometry_sources
  Kernel/agSubStr.cpp
  Kernel/agList.cpp
)
list(APPEND geometry_test_sources
  Tests/agSubStrTest.cpp
  Tests/agListTest.cpp
)
