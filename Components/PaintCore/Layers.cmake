# Layers: the layer stack transform, text layer objects, layers (data model, stencils and masks,
# flips, transforms and proxies) and the layers blend cache. Included by this folder's
# CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  LayerStackTransform.cpp
  TxtStyle.cpp
  LayerTextObj.cpp
  LayerImagesImpl.cpp
  Layer.cpp
  LayerStencil.cpp
  LayerTransform.cpp
  LayersBlendCache.cpp
)
list(APPEND paintcore_test_sources
  Tests/LayerStackTransformTest.cpp
  Tests/LayerTextObjTest.cpp
  Tests/LayerTest.cpp
  Tests/LayerStencilTest.cpp
  Tests/LayerTransformTest.cpp
  Tests/LayersBlendCacheTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/LayerBench.cpp
)
