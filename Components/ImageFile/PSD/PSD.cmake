# The PSD format: the reader library (vrnh::libPSD), the writer and the import into a layer stack.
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
  Tests/awPhotoshopFileExporterTest.cpp
  Tests/awPhotoshopFileImporterTest.cpp
  Tests/awPsdFileIOTest.cpp
  Tests/awPhotoshopPictureTest.cpp
)
# Another program reads our files at test time: its own executable, labelled interop (CI runs it).
if(VQ_BUILD_TESTS AND TARGET ImageFile_enginetestsupport)
  add_executable(ImageFilePsdInterop_tests Tests/awPhotoshopInteropTest.cpp Tests/PsdTestFiles.cpp)
  target_link_libraries(ImageFilePsdInterop_tests PRIVATE ImageFile Base_TestSupport ImageFile_enginetestsupport
                        GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(ImageFilePsdInterop_tests PRIVATE TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata/ImageFile")
  gtest_discover_tests(ImageFilePsdInterop_tests TEST_PREFIX "ImageFile." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS interop)
endif()
list(APPEND imagefile_bench_sources
  bench/PsdBench.cpp
)
