# Page storage: page records and their pixel helpers, page slots, the page cache, the swap files
# and the page wrapper. Included at the end of this folder's CMakeLists.txt, so paths are
# relative to Components/Image.
target_sources(Image PRIVATE
  SmartImageFlags.cpp
  PageFunctions.cpp
  PageData.cpp
  SwapFile.cpp
  SmartImageCache.cpp
  SmartImgPage.cpp
  PageWrapper.cpp
)
if(TARGET Image_tests)
  target_sources(Image_tests PRIVATE
    Tests/PageFunctionsTest.cpp
    Tests/SwapFileTest.cpp
    Tests/SmartImgPageTest.cpp
    Tests/SmartImageCacheTest.cpp
  )
endif()
if(VQ_BUILD_BENCH)
  if(NOT TARGET Image_bench)
    add_executable(Image_bench bench/PageStorageBench.cpp)
    target_link_libraries(Image_bench PRIVATE Image benchmark::benchmark_main)
  else()
    target_sources(Image_bench PRIVATE bench/PageStorageBench.cpp)
  endif()
endif()
