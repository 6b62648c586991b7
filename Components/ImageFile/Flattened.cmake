# Single pictures (PNG, JPEG, GIF, BMP, plain TIFF) through our codecs: the flattened format the
# registry asks first. Included by this folder's CMakeLists.txt, so paths are relative to
# Components/ImageFile.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_package(TIFF REQUIRED)
list(APPEND imagefile_sources
  awQuickTimeImageIO.cpp
  FlatPictureDecode.cpp
  FlatPictureEncode.cpp
)
list(APPEND imagefile_test_sources
  Tests/awQuickTimeImageIOTest.cpp
  Tests/FlatHostileFiles.cpp
  Tests/awTiffUprightTest.cpp
  Tests/TiffOrientationFiles.cpp
)
list(APPEND imagefile_bench_sources
  bench/awQuickTimeImageIOBench.cpp
)
list(APPEND imagefile_libs Desktop Base_OS Image PNG::PNG JPEG::JPEG GIF::GIF TIFF::TIFF)
# The tests read what was written with the libraries themselves, not through our decoders; the
# JPEG files the picture reader's tests share are read through them too.
list(APPEND imagefile_test_libs PNG::PNG TIFF::TIFF Desktop_testsupport)
