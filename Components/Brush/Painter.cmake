# The painters: the painter handle, the software painter with its page walk, blend dispatch and
# general kernels, the dither state and the image blender. Included by this folder's
# CMakeLists.txt, so paths are relative to Components/Brush.
target_sources(Brush PRIVATE
  BlendDither.cpp
  PaintOps.cpp
  SoftPaintOps.cpp
  SoftPaintOpsRect.cpp
  SoftPaintOpsBlend.cpp
  SoftPaintOpsDeferred.cpp
  ImageBlender.cpp
)
if(TARGET Brush_tests)
  target_sources(Brush_tests PRIVATE
    Tests/PaintOpsTest.cpp
    Tests/SoftPaintOpsTest.cpp
    Tests/SoftPaintOpsRectTest.cpp
    Tests/SoftPaintOpsKernelTest.cpp
    Tests/BlendDitherTest.cpp
    Tests/ImageBlenderTest.cpp
  )
endif()
if(TARGET Brush_bench)
  target_sources(Brush_bench PRIVATE
    bench/SoftPaintOpsBench.cpp
  )
endif()
