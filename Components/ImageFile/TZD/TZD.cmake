# The TZD layered format and the big-endian data stream it is built in. Included by
# Components/ImageFile/CMakeLists.txt, so paths are relative to Components/ImageFile.
list(APPEND imagefile_sources
  TZD/awDataStream.cpp
  TZD/awTzdFileIO.cpp
)
list(APPEND imagefile_test_sources
  Tests/awDataStreamTest.cpp
  Tests/awTzdPictureTest.cpp
  Tests/awTzdPixelTest.cpp
)
