# Layer operations: the layer iterators, the selection mask and the lasso, layer images, pickups
# and colour adjustment, and the paint manager's layer, selection and canvas operations with
# their undo records. Included by this folder's CMakeLists.txt, so paths are relative to
# Components/PaintCore.
list(APPEND paintcore_sources
  LayerStack/LayerIterator.cpp
  LayerStack/LayerStackSelection.cpp
  LayerStack/LayerStackImages.cpp
  LayerStack/PaintManagerLayers.cpp
  LayerStack/PaintManagerSelection.cpp
)
list(APPEND paintcore_test_sources
  Tests/LayerIteratorTest.cpp
  Tests/LayerStackSelectionTest.cpp
  Tests/LayerStackImagesTest.cpp
  Tests/PaintManagerLayersTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/LayerOpsBench.cpp
)
