# The paint manager: the engine's facade and its global PaintCore (canvases, strokes, display and
# thumbnails), and the host calls it shares with the layer stacks. Included by this folder's
# CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  PaintManager/PaintManager.cpp
  PaintManager/PaintManagerStrokes.cpp
  PaintManager/PaintManagerDisplay.cpp
  PaintManager/PaintCoreHost.cpp
)
list(APPEND paintcore_libs Base_Signal)
list(APPEND paintcore_test_sources
  Tests/PaintManagerTest.cpp
  Tests/PaintManagerStrokesTest.cpp
  Tests/PaintManagerDisplayTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/PaintManagerBench.cpp
  bench/ThumbnailWatchBench.cpp
)
# The reference pictures of the paint manager's tests, and what reads and writes them.
if(NOT TARGET PaintCoreTestData)
  add_library(PaintCoreTestData INTERFACE)
  target_compile_definitions(PaintCoreTestData INTERFACE
    PAINTCORE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata/PaintCore")
endif()
list(APPEND paintcore_test_libs PaintCoreTestData Base_TestSupport Desktop)
