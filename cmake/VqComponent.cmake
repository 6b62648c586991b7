# Helpers shared by every component's CMakeLists.txt.
#
#   vq_add_tests(<Component> SOURCES a.cpp b.cpp LIBS lib1 lib2 [DATA <testdata subfolder>] [QT]
#                [THREADS <GoogleTest filter>])
# builds <Component>_tests, links GTest, and registers its tests with CTest in shards under the
# prefix "<Component>." (see _vq_register_tests) so that `ctest -R '^<Component>\.'` runs one
# component. QT tests run offscreen.
# THREADS gives the tests its filter selects the CTest label "threads" ("awTimer.*:awRunLoop.*",
# "PCoreMemMgr.*Thread*", or "*" for all of them); scripts/test runs those again under
# ThreadSanitizer, building only the executables of the target vq_threads_tests.
# GL gives the tests its filter selects (a GoogleTest filter, as THREADS) the CTest label "gl" and
# the platform xcb: they need a real X display and OpenGL, and each run of them starts a virtual X
# server of its own (scripts/on-display). They skip without a display unless VQ_REQUIRE_GL is set
# (awTestDisplay.h). GL_SHARDS <n> splits a long GL suite over n processes, each on its own server.
#
#   vq_add_bench(<Component> SOURCES a.cpp LIBS lib1)
# builds <Component>_bench (never run by CTest).
function(vq_add_tests name)
  cmake_parse_arguments(T "QT;GUI" "DATA;MAIN;THREADS;GL;GL_SHARDS" "SOURCES;LIBS" ${ARGN})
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
  set(env "")
  if(T_QT)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(T_GL AND T_THREADS)
    message(FATAL_ERROR "vq_add_tests(${name}): GL and THREADS do not combine; put the GL tests in their own executable")
  endif()
  # Sources may still be added by the folder's fragments: the tests are registered once the
  # folder is done, when they can be counted.
  if(NOT T_GL_SHARDS)
    set(T_GL_SHARDS 1)
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _vq_register_tests [[${name}]] [[${T_GL}]] [[${T_THREADS}]] [[${env}]] [[${T_GL_SHARDS}]])")
  if(T_THREADS)
    set_property(GLOBAL APPEND PROPERTY VQ_THREADS_TEST_TARGETS ${name}_tests)
  endif()
endfunction()

# Tests run in shards: each CTest entry runs a slice of one executable's tests in one process
# (GoogleTest's own sharding), named <Component>.<n>of<N>, so that a run starts a few hundred
# processes instead of one per test; a failing shard prints its output, where GoogleTest names
# each failed test. The tests a GL or THREADS filter selects run as one entry each,
# <Component>.gl or <Component>.threads, with their label. One test alone:
# <build>/<path>/<Component>_tests --gtest_filter=Suite.Name.
set(VQ_TESTS_PER_SHARD 40 CACHE STRING "Tests counted in the sources per CTest shard")

function(_vq_count_tests target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(count 0)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
    if(EXISTS "${abs}")
      file(STRINGS "${abs}" lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
      list(LENGTH lines n)
      math(EXPR count "${count} + ${n}")
    endif()
  endforeach()
  set(${out} ${count} PARENT_SCOPE)
endfunction()

function(_vq_add_test_entry test target filter cost labels env)
  set(command ${target} --gtest_filter=${filter})
  if(labels STREQUAL "gl")
    # Each window-test process gets an X server of its own, so they can run side by side.
    set(command ${PROJECT_SOURCE_DIR}/scripts/on-display $<TARGET_FILE:${target}> --gtest_filter=${filter})
  endif()
  add_test(NAME ${test} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${test} PROPERTIES TIMEOUT 1800 COST ${cost})
  if(labels)
    set_tests_properties(${test} PROPERTIES LABELS "${labels}")
  endif()
  if(env)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# env: the environment every entry of the executable gets (QT_QPA_PLATFORM=offscreen for QT).
function(_vq_register_tests name gl threads env gl_shards)
  set(target ${name}_tests)
  _vq_count_tests(${target} count)
  set(rest "*")
  if(gl AND gl_shards GREATER 1)
    # Long window suites split over several processes (and X servers): <Component>.gl<n>of<N>.
    set(rest "-${gl}")
    math(EXPR last "${gl_shards} - 1")
    foreach(i RANGE ${last})
      math(EXPR n "${i} + 1")
      _vq_add_test_entry(${name}.gl${n}of${gl_shards} ${target} "${gl}" 1 gl
                         "QT_QPA_PLATFORM=xcb;GTEST_TOTAL_SHARDS=${gl_shards};GTEST_SHARD_INDEX=${i}")
    endforeach()
  elseif(gl)
    set(rest "-${gl}")
    _vq_add_test_entry(${name}.gl ${target} "${gl}" 1 gl "QT_QPA_PLATFORM=xcb")
  elseif(threads)
    set(rest "-${threads}")
    _vq_add_test_entry(${name}.threads ${target} "${threads}" 1 threads "${env}")
  endif()
  if(rest STREQUAL "-*")
    return()
  endif()
  math(EXPR shards "(${count} + ${VQ_TESTS_PER_SHARD} - 1) / ${VQ_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR cost "${count} / ${shards} + 1")
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    set(shard_env "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${i}" ${env})
    _vq_add_test_entry(${name}.${n}of${shards} ${target} "${rest}" ${cost} "" "${shard_env}")
  endforeach()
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
