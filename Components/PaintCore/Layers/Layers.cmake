# Layers: the layer stack transform, text layer objects, layers (data model, stencils and masks,
# flips, transforms and proxies) and the layers blend cache. Included by this folder's
# CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  Layers/LayerStackTransform.cpp
  Layers/TxtStyle.cpp
  Layers/LayerTextObj.cpp
  Layers/LayerImagesImpl.cpp
  Layers/Layer.cpp
  Layers/LayerStencil.cpp
  Layers/LayerTransform.cpp
  Layers/LayersBlendCache.cpp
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
