# The IFF chunk-file library, the tiled image reader over it and the IFF format. Included by
# Components/ImageFile/CMakeLists.txt, so paths are relative to Components/ImageFile.
list(APPEND imagefile_sources
  IFF/FLChunkFile.cpp
  IFF/ILImageFile.cpp
  IFF/ILTileCodecs.cpp
  IFF/awIFFUtils.cpp
  IFF/awIffFileIO.cpp
)
list(APPEND imagefile_test_sources
  Tests/IFFTestFiles.cpp
  Tests/FLChunkFileTest.cpp
  Tests/ILImageFileTest.cpp
  Tests/awIffFileIOTest.cpp
)
list(APPEND imagefile_test_libs Base_TestSupport)
list(APPEND imagefile_bench_sources
  bench/ILTileCodecsBench.cpp
)
