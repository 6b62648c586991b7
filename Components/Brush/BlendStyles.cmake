# Blend styles: the layer blend modes, the pixel blend row functions, the blend dispatch's fast
# paths with the stamp blend styles and the channel lock, and the masking painter. Included by
# this folder's CMakeLists.txt, so paths are relative to Components/Brush.
target_sources(Brush PRIVATE
  PSDBlendMode.cpp
)
if(TARGET Brush_tests)
  target_sources(Brush_tests PRIVATE
    Tests/PSDBlendModeTest.cpp
  )
endif()
