# Helpers shared by every component's CMakeLists.txt.
#
#   vq_add_tests(<Component> SOURCES a.cpp b.cpp LIBS lib1 lib2 [DATA <testdata subfolder>] [QT]
#                [THREADS <GoogleTest filter>])
# builds <Component>_tests, links GTest, and registers every test with CTest under the prefix
# "<Component>." so that `ctest -R '^<Component>\.'` runs one component. QT tests run offscreen.
# THREADS gives the tests its filter selects the CTest label "threads" ("awTimer.*:awRunLoop.*",
# "PCoreMemMgr.*Thread*", or "*" for all of them); scripts/test runs those again under
# ThreadSanitizer, building only the executables of the target vq_threads_tests.
# GL gives the tests its filter selects (a GoogleTest filter, as THREADS) the CTest label "gl" and
# the platform xcb: they need a real X display and OpenGL, and scripts/test runs them under one
# xvfb-run. They skip without a display unless VQ_REQUIRE_GL is set (awTestDisplay.h).
#
#   vq_add_bench(<Component> SOURCES a.cpp LIBS lib1)
# builds <Component>_bench (never run by CTest).
function(vq_add_tests name)
  cmake_parse_arguments(T "QT;GUI" "DATA;MAIN;THREADS;GL" "SOURCES;LIBS" ${ARGN})
  if(NOT VQ_BUILD_TESTS)
    return()
  endif()
  add_executable(${name}_tests ${T_SOURCES})
  if(VQ_TEST_COMPILE_OPTIONS)
    target_compile_options(${name}_tests PRIVATE ${VQ_TEST_COMPILE_OPTIONS})
  endif()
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
  if(T_GL AND T_THREADS)
    message(FATAL_ERROR "vq_add_tests(${name}): GL and THREADS do not combine; put the GL tests in their own executable")
  endif()
  if(T_GL)
    gtest_discover_tests(${name}_tests ${discovery} TEST_FILTER "-${T_GL}" TEST_LIST ${name}_UNLABELLED_TESTS
                         PROPERTIES TIMEOUT 300 ${props})
    gtest_discover_tests(${name}_tests ${discovery} TEST_FILTER "${T_GL}" TEST_LIST ${name}_GL_TESTS
                         PROPERTIES TIMEOUT 300 LABELS gl ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  elseif(T_THREADS)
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

# Collects the library targets of `dir` and its sub-folders, in the order they were defined.
function(_vq_collect_libraries dir out)
  set(result "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY"
       OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
      list(APPEND result ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vq_collect_libraries(${sub} sub_result)
    list(APPEND result ${sub_result})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The component list in the top-level CMakeLists.txt is the dependency order: a library may
# link only libraries defined before it (a folder's own libraries count before its sub-folders'),
# and a folder's umbrella library may link those of its sub-folders. A link upward stops the
# configuration, naming both.
function(vq_check_layering)
  _vq_collect_libraries(${PROJECT_SOURCE_DIR} libraries)
  set(index 0)
  foreach(lib IN LISTS libraries)
    set(position_${lib} ${index})
    math(EXPR index "${index} + 1")
  endforeach()
  foreach(lib IN LISTS libraries)
    get_target_property(type ${lib} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${lib} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(dep IN LISTS links)
      if(DEFINED position_${dep} AND position_${dep} GREATER position_${lib})
        get_target_property(lib_dir ${lib} SOURCE_DIR)
        get_target_property(dep_dir ${dep} SOURCE_DIR)
        string(FIND "${dep_dir}/" "${lib_dir}/" inside)
        if(inside EQUAL 0)
          continue()
        endif()
        message(FATAL_ERROR "Layering: ${lib} links ${dep}, which is listed after it in the "
                            "component order (top-level CMakeLists.txt)")
      endif()
    endforeach()
  endforeach()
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
