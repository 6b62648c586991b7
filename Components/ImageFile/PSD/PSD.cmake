# The PSD format: the reader library (vrnh::libPSD), the writer and the reader of layered pictures.
# Included by Components/ImageFile/CMakeLists.txt, so paths are relative to Components/ImageFile.
list(APPEND imagefile_sources
  PSD/libPSD.cpp
  PSD/awPhotoshopFileExporter.cpp
  PSD/awPhotoshopFileImporter.cpp
  PSD/awPsdFileIO.cpp
  PSD/awQvxFileIO.cpp
)
list(APPEND imagefile_test_sources
  Tests/PsdTestFiles.cpp
  Tests/libPSDTest.cpp
  Tests/awPhotoshopPictureTest.cpp
)
