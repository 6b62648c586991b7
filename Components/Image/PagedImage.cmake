# The paged image: the page grid, ilSmartImage and its tile transfers. Included at the end of
# this folder's CMakeLists.txt, so paths are relative to Components/Image.
target_sources(Image PRIVATE
  SmartImage.cpp
  ilSmartImage.cpp
  ilSmartImageTiles.cpp
)
if(TARGET Image_tests)
  target_sources(Image_tests PRIVATE
    Tests/SmartImageTest.cpp
    Tests/ilSmartImageTest.cpp
    Tests/ilSmartImageTilesTest.cpp
  )
endif()
# Image_bench may already exist (made by another part of this folder); then join it.
if(TARGET Image_bench)
  target_sources(Image_bench PRIVATE bench/ilSmartImageBench.cpp)
else()
  vq_add_bench(Image SOURCES bench/ilSmartImageBench.cpp LIBS Image)
endif()
