# Stream: the object stream (big-endian ints and doubles, framed objects) and printing.
list(APPEND geometry_sources
  Kernel/agStream.cpp
)
list(APPEND geometry_test_sources
  Tests/agStreamTest.cpp
)
