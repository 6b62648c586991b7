# Helpers shared by every component's CMakeLists.txt.
#
#   vq_add_tests(<Component> SOURCES a.cpp b.cpp LIBS lib1 lib2 [DATA <testdata subfolder>] [QT])
# builds <Component>_tests, links GTest, and registers every test with CTest under the prefix
# "<Component>." so that `ctest -R '^<Component>\.'` runs one component. QT tests run offscreen.
#
#   vq_add_bench(<Component> SOURCES a.cpp LIBS lib1)
# builds <Component>_bench (never run by CTest).
function(vq_add_tests name)
  cmake_parse_arguments(T "QT;GUI" "DATA;MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT VQ_BUILD_TESTS)
    return()
  endif()
  add_executable(${name}_tests ${T_SOURCES})
  if(T_MAIN)
    target_link_libraries(${name}_tests PRIVATE ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${name}_tests PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  endif()
  if(T_DATA)
    target_compile_definitions(${name}_tests PRIVATE TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata/${T_DATA}")
  endif()
  set(props "")
  if(T_QT)
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${props})
endfunction()

function(vq_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VQ_BUILD_BENCH)
    return()
  endif()
  add_executable(${name}_bench ${B_SOURCES})
  target_link_libraries(${name}_bench PRIVATE ${B_LIBS} benchmark::benchmark_main)
endfunction()
