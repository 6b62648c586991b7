# Shapes: the polygon scan fill and the shape renderers (fill and stroke), shapes and their drawing
# parameters with the texture controllers, the shape code's host calls, and shape layers.
# Included by this folder's CMakeLists.txt, so paths are relative to Components/PaintCore.
list(APPEND paintcore_sources
  Shapes/ShapeHost.cpp
  Shapes/ShapeRenderer.cpp
  Shapes/ShapeFillRenderer.cpp
  Shapes/ShapeStrokeRenderer.cpp
  Shapes/ImageGntrController.cpp
  Shapes/ShapeImageParms.cpp
  Shapes/Shape.cpp
  Shapes/ShapeLayer.cpp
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
