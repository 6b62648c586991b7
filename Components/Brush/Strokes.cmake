# Strokes: the host table and timer table, stamp implementations and the dab cache, pen-sample
# interpolation, strokes and dab spacing, timed strokes and the pressure filter. Included by this
# folder's CMakeLists.txt, so paths are relative to Components/Brush.
target_sources(Brush PRIVATE
  PntHostCallbacks.cpp
  HostTimerTable.cpp
  StampDrawContext.cpp
  StampImplCache.cpp
  ILStampImpl.cpp
  SepILStampImpl.cpp
  FeedbackStampImpl.cpp
  SoftPaintOpsStamps.cpp
  FltInterpolate2D.cpp
  Smooth.cpp
  Smooth2D.cpp
  SmoothInterpolate2D.cpp
  CurveInterpolate2D.cpp
  Stroke.cpp
  StampStrokeImpl.cpp
  TimerStampStrokeImpl.cpp
  TpressureFilter.cpp
)

if(VQ_BUILD_TESTS OR VQ_BUILD_BENCH)
  add_subdirectory(Tests/Support)
endif()

if(TARGET Brush_tests)
  target_sources(Brush_tests PRIVATE
    Tests/PntHostCallbacksTest.cpp
    Tests/HostTimerTableTest.cpp
    Tests/StampImplCacheTest.cpp
    Tests/SepILStampImplTest.cpp
    Tests/SoftPaintOpsStampsTest.cpp
    Tests/Interpolate2DTest.cpp
    Tests/StampStrokeImplTest.cpp
    Tests/TimerStampStrokeImplTest.cpp
    Tests/TpressureFilterTest.cpp
    Tests/StrokeEndToEndTest.cpp
  )
  target_link_libraries(Brush_tests PRIVATE Brush_testsupport Base_TestSupport)
endif()

if(TARGET Brush_bench)
  target_sources(Brush_bench PRIVATE
    bench/StrokeBench.cpp
  )
  target_link_libraries(Brush_bench PRIVATE Brush_testsupport)
endif()
