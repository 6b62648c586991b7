# Shapes: the polygon scan fill and the shape renderers (fill and stroke), shapes and their drawing
# parameters with the texture controllers, the shape code's host calls, and shape layers.
# Included by this folder's CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  ShapeHost.cpp
  ShapeRenderer.cpp
  ShapeFillRenderer.cpp
  ShapeStrokeRenderer.cpp
  ImageGntrController.cpp
  ShapeImageParms.cpp
  Shape.cpp
  ShapeLayer.cpp
)
list(APPEND paintcore_libs Image_Filters)
list(APPEND paintcore_test_sources
  Tests/ShapeFillRendererTest.cpp
  Tests/ShapeTest.cpp
  Tests/ShapeLayerTest.cpp
)
list(APPEND paintcore_bench_sources
  bench/ShapeBench.cpp
)
