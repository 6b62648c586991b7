# Blend styles: the layer blend modes, the pixel blend row functions, the blend dispatch's fast
# paths with the stamp blend styles and the channel lock, and the masking painter. Included by
# this folder's CMakeLists.txt, so paths are relative to Components/Brush.
#
# VQ_BLEND_SIMD builds the SSE2 forms of the fast paths beside the plain ones (BlendSimd.h
# switches between them at run time; both give the same bytes). SSE2 is part of the x86-64
# baseline, so no -march flag is needed; other processors get the plain forms only.
option(VQ_BLEND_SIMD "Build the SSE2 forms of the blend fast paths" ON)
target_sources(Brush PRIVATE
  PSDBlendMode.cpp
  PixelBlend.cpp
  BlendSimd.cpp
  BlendKernelsScalar.cpp
  BlendKernelsSse2.cpp
  SoftPaintOpsStyles.cpp
  MaskingPaintOps.cpp
)
if(VQ_BLEND_SIMD)
  target_compile_definitions(Brush PRIVATE VQ_BLEND_SIMD=1)
endif()
if(TARGET Brush_tests)
  target_sources(Brush_tests PRIVATE
    Tests/PSDBlendModeTest.cpp
    Tests/SoftPaintOpsStylesTest.cpp
    Tests/PixelBlendTest.cpp
    Tests/MaskingPaintOpsTest.cpp
  )
endif()
if(TARGET Brush_bench)
  target_sources(Brush_bench PRIVATE
    bench/BlendStylesBench.cpp
  )
endif()
