# The layer stack: one canvas's layers, its display composites and frame buffers, update regions,
# clearing, offsets and cropping, layer attributes and the mask composite. Included by this
# folder's CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  LayerStack/LayerStack.cpp
  LayerStack/LayerStackComposite.cpp
  LayerStack/LayerStackUpdate.cpp
  LayerStack/LayerStackEdit.cpp
  LayerStack/LayerStackAttributes.cpp
)
list(APPEND paintcore_libs Base_Linear)
list(APPEND paintcore_test_sources
  Tests/LayerStackTest.cpp
  Tests/LayerStackCompositeTest.cpp
  Tests/LayerStackUpdateTest.cpp
  Tests/LayerStackEditTest.cpp
  Tests/LayerStackAttributesTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/LayerStackBench.cpp
)
