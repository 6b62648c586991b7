# Proxies, the transforms and flips of layers, coordinates, merging and full composites. Included
# by this folder's CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  LayerStack/ProxyParameters.cpp
  LayerStack/LayerStackProxy.cpp
  LayerStack/LayerStackMerge.cpp
)
list(APPEND paintcore_test_sources
  Tests/LayerStackProxyTest.cpp
  Tests/LayerStackMergeTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/LayerStackMergeBench.cpp
)
