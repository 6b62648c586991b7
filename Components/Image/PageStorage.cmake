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
# Image_bench may already exist (made by another part of this folder); then join it.
if(TARGET Image_bench)
  target_sources(Image_bench PRIVATE bench/PageStorageBench.cpp)
else()
  vq_add_bench(Image SOURCES bench/PageStorageBench.cpp LIBS Image)
endif()
