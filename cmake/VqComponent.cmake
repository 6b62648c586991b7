# Helpers shared by every component's CMakeLists.txt.
#
#   vq_add_tests(<Component> SOURCES a.cpp b.cpp LIBS lib1 lib2 [DATA <testdata subfolder>] [QT]
#                [THREADS <GoogleTest filter>])
# builds <Component>_tests, links GTest, and registers every test with CTest under the prefix
# "<Component>." so that `ctest -R '^<Component>\.'` runs one component. QT tests run offscreen.
# THREADS gives the tests its filter selects the CTest label "threads" ("awTimer.*:awRunLoop.*",
# "PCoreMemMgr.*Thread*", or "*" for all of them); scripts/test runs those again under
# ThreadSanitizer, building only the executables of the target vq_threads_tests.
#
#   vq_add_bench(<Component> SOURCES a.cpp LIBS lib1)
# builds <Component>_bench (never run by CTest).
function(vq_add_tests name)
  cmake_parse_arguments(T "QT;GUI" "DATA;MAIN;THREADS" "SOURCES;LIBS" ${ARGN})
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
  set(discovery TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  if(T_THREADS)
    # Two discoveries over one executable: the tests outside the filter, then those inside it
    # with the label. A filter that starts with "-" keeps everything but what it names.
    gtest_discover_tests(${name}_tests ${discovery} TEST_FILTER "-${T_THREADS}" TEST_LIST ${name}_UNLABELLED_TESTS
                         PROPERTIES TIMEOUT 300 ${props})
    gtest_discover_tests(${name}_tests ${discovery} TEST_FILTER "${T_THREADS}" TEST_LIST ${name}_THREADS_TESTS
                         PROPERTIES TIMEOUT 300 LABELS threads ${props})
    set_property(GLOBAL APPEND PROPERTY VQ_THREADS_TEST_TARGETS ${name}_tests)
  else()
    gtest_discover_tests(${name}_tests ${discovery} PROPERTIES TIMEOUT 300 ${props})
  endif()
endfunction()

function(vq_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT VQ_BUILD_BENCH)
    return()
  endif()
  add_executable(${name}_bench ${B_SOURCES})
  target_link_libraries(${name}_bench PRIVATE ${B_LIBS} benchmark::benchmark_main)
endfunction()

# Called once after every component: the target vq_threads_tests builds the test executables that
# hold tests labelled "threads" (and what they link), so a ThreadSanitizer tree builds no more.
function(vq_add_threads_target)
  add_custom_target(vq_threads_tests)
  get_property(targets GLOBAL PROPERTY VQ_THREADS_TEST_TARGETS)
  if(targets)
    add_dependencies(vq_threads_tests ${targets})
  endif()
endfunction()
