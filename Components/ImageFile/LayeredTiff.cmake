# The format interface, file metadata, the file system manager, the image file manager with its
# format registry, and the layered TIFF format (the system's own document format). Included by
# this folder's CMakeLists.txt, so paths are relative to Components/ImageFile.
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
)
list(APPEND imagefile_test_sources
  Tests/awImageFileIOTest.cpp
  Tests/awFileSystemManagerTest.cpp
  Tests/awLayeredTiffIOTest.cpp
  Tests/awLayeredTiffLayoutTest.cpp
  Tests/awLayeredTiffPictureTest.cpp
  Tests/awImageFileManagerTest.cpp
)
list(APPEND imagefile_libs Base_OS Base_String Base_Utility Base_Container Image Picture PaintCore TIFF::TIFF ZLIB::ZLIB)
list(APPEND imagefile_test_libs Base_TestSupport)
# The tests build canvases on the engine's fake host, with the layer-stack test helpers.
if(VQ_BUILD_TESTS AND TARGET Brush_testsupport)
  add_library(ImageFile_enginetestsupport INTERFACE)
  target_include_directories(ImageFile_enginetestsupport INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/../PaintCore/Tests)
  target_link_libraries(ImageFile_enginetestsupport INTERFACE Brush_testsupport)
  list(APPEND imagefile_test_libs ImageFile_enginetestsupport)
endif()
list(APPEND imagefile_bench_sources bench/LayeredTiffBench.cpp)
