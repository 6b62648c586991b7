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
if(VQ_BUILD_BENCH)
  if(NOT TARGET Image_bench)
    add_executable(Image_bench bench/ilSmartImageBench.cpp)
    target_link_libraries(Image_bench PRIVATE Image benchmark::benchmark_main)
  else()
    target_sources(Image_bench PRIVATE bench/ilSmartImageBench.cpp)
  endif()
endif()
