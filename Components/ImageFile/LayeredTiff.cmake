# The format interface, file metadata, the file system manager, the image file manager with its
# format registry, and the layered TIFF format (the system's own document format). Included by
# this folder's CMakeLists.txt, so paths are relative to Components/ImageFile.
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
list(APPEND imagefile_sources
  awImageFileIO.cpp
  awFileMetadata.cpp
)
list(APPEND imagefile_test_sources
  Tests/awImageFileIOTest.cpp
)
list(APPEND imagefile_libs Base_OS Base_String Base_Utility Base_Container Image PaintCore TIFF::TIFF ZLIB::ZLIB)
list(APPEND imagefile_test_libs Base_TestSupport)
