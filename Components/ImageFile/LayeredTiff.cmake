# The format interface, file metadata, the file system manager, the image file manager with its
# format registry, and the layered TIFF format (the system's own document format), with the read
# of a plain TIFF's picture turned as its orientation says, which the flattened format shares (the
# turning is the picture reader's, in Desktop). Included by this folder's CMakeLists.txt, so paths
# are relative to Components/ImageFile.
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
list(APPEND imagefile_sources
  awImageFileIO.cpp
  awFileMetadata.cpp
  awFileSystemManager.cpp
  awXdgFileSystemManager.cpp
  awLayeredTiffIO.cpp
  awLayeredTiffLayout.cpp
  awLayeredTiffWriter.cpp
  awLayeredTiffReader.cpp
  awImageFileManager.cpp
  awImageFileStack.cpp
  awTiffUprightImpl.cpp
)
list(APPEND imagefile_test_sources
  Tests/awImageFileIOTest.cpp
  Tests/awFileSystemManagerTest.cpp
  Tests/awLayeredTiffLayoutTest.cpp
  Tests/awLayeredTiffPictureTest.cpp
)
list(APPEND imagefile_libs Desktop Base_OS Base_String Base_Utility Base_Container Image Picture TIFF::TIFF ZLIB::ZLIB)
list(APPEND imagefile_test_libs Base_TestSupport)
