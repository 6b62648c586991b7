# The smooth flood fill: the fill mask operation, the layer stack's fill and the paint manager's
# undo record around it. Included by this folder's CMakeLists.txt, so paths are relative to
# Components/PaintCore.
list(APPEND paintcore_sources
  FloodFill/SketchFloodFillOperation.cpp
  FloodFill/LayerStackFloodFill.cpp
  FloodFill/PaintManagerFloodFill.cpp
)
list(APPEND paintcore_test_sources
  Tests/SketchFloodFillOperationTest.cpp
  Tests/LayerStackFloodFillTest.cpp
  Tests/PaintManagerFloodFillTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/FloodFillBench.cpp
)
# The fill tests compare masks with reference pictures under testdata/PaintCore.
list(APPEND paintcore_test_libs Base_TestSupport)
set_source_files_properties(Tests/SketchFloodFillOperationTest.cpp PROPERTIES
  COMPILE_DEFINITIONS PAINTCORE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata/PaintCore")
