# Strokes: the host table and timer table, stamp implementations and the dab cache, pen-sample
# interpolation, strokes and dab spacing, timed strokes and the pressure filter. Included by this
# folder's CMakeLists.txt, so paths are relative to Components/Brush.
target_sources(Brush PRIVATE
  PntHostCallbacks.cpp
  PntKernelSlots.cpp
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
  StrokeThreads.cpp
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
    Tests/StrokeThreadsTest.cpp
  )
  target_link_libraries(Brush_tests PRIVATE Brush_testsupport Base_TestSupport)
endif()

if(TARGET Brush_bench)
  target_sources(Brush_bench PRIVATE
    bench/StrokeBench.cpp
    bench/StrokeWorkload.cpp
  )
  target_link_libraries(Brush_bench PRIVATE Brush_testsupport)
endif()

# The peer benchmark: the same stroke painted by libmypaint, built only where its development
# package (and OpenMP, which its threaded surface uses) is installed. Never part of the application.
if(TARGET Brush_bench)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(LIBMYPAINT QUIET IMPORTED_TARGET libmypaint)
  endif()
  find_package(OpenMP QUIET COMPONENTS CXX)
  if(LIBMYPAINT_FOUND AND OpenMP_CXX_FOUND)
    add_executable(Brush_peer_bench bench/StrokePeerBench.cpp bench/StrokeWorkload.cpp)
    target_link_libraries(Brush_peer_bench PRIVATE Brush_testsupport PkgConfig::LIBMYPAINT OpenMP::OpenMP_CXX
                          benchmark::benchmark)
  else()
    message(STATUS "Brush_peer_bench: libmypaint-dev or OpenMP not found, the peer benchmark is not built")
  endif()
endif()
