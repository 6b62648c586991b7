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
# (awTestDisplay.h). GL_SHARDS <n> splits a long GL suite over n processes, each on its own server;
# THREADS_SHARDS <n> splits a long threaded suite over n processes.
#
#   vq_add_window_tests(<Component> SOURCES a.cpp LIBS lib1 GL <GoogleTest filter>)
# builds <Component>_window_tests: tests that drive a tool in the whole drawing window on a real
# display, the tests GL selects labelled "gl" (the rest of the executable runs offscreen). LIBS
# are the tool's own libraries; the window, canvas, tools, actions and their fakes are linked for
# every such executable, with the folders of the canvas and tool fakes and the window driver
# (Sketch/Shell/OSQt/Tests/WindowDriver.h).
#
#   vq_add_bench(<Component> SOURCES a.cpp LIBS lib1)
# builds <Component>_bench (never run by CTest).

# The test sources themselves (GoogleTest bodies, fixtures, fakes) compile without
# UndefinedBehaviorSanitizer's pointer checks: without optimisation they guard every dereference,
# member call and pointer step of the assertion-heavy test bodies, and were a quarter to a third
# of a test file's compile (compiler time of one batch, with and without them: Image 99 -> 76 s,
# ImageFile 67 -> 44 s, Geometry 80 -> 59 s; the arithmetic checks alone cost 1 s of those 80).
# AddressSanitizer still reports a null or wild access there. The arithmetic checks (overflow,
# shifts, division, bounds, float-to-integer casts, bool and enum loads) stay: the libraries' inline
# and template code a test file uses is emitted by it and may be what the linker keeps, and those
# are the checks that code needs. The libraries keep the whole set; the test executables link the
# runtime and stop on its first report.
set(VQ_TEST_SANITIZE_OPTIONS "")
if("undefined" IN_LIST VQ_SANITIZERS)
  set(VQ_TEST_SANITIZE_OPTIONS
      -fno-sanitize=null,alignment,vptr,pointer-overflow,nonnull-attribute,returns-nonnull-attribute)
endif()

function(vq_add_tests name)
  cmake_parse_arguments(T "QT;GUI" "DATA;MAIN;THREADS;THREADS_SHARDS;GL;GL_SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT VQ_BUILD_TESTS)
    return()
  endif()
  add_executable(${name}_tests ${T_SOURCES})
  if(VQ_TEST_COMPILE_OPTIONS OR VQ_TEST_SANITIZE_OPTIONS)
    target_compile_options(${name}_tests PRIVATE ${VQ_TEST_COMPILE_OPTIONS} ${VQ_TEST_SANITIZE_OPTIONS})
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
  if(T_THREADS_SHARDS)
    set(T_GL_SHARDS ${T_THREADS_SHARDS})
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _vq_register_tests [[${name}]] [[${T_GL}]] [[${T_THREADS}]] [[${env}]] [[${T_GL_SHARDS}]])")
  if(T_THREADS)
    set_property(GLOBAL APPEND PROPERTY VQ_THREADS_TEST_TARGETS ${name}_tests)
  endif()
endfunction()

function(vq_add_window_tests name)
  cmake_parse_arguments(W "" "GL" "SOURCES;LIBS" ${ARGN})
  if(NOT VQ_BUILD_TESTS)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGLWidgets Test)
  vq_add_tests(${name}_window
    SOURCES ${W_SOURCES}
    LIBS ${W_LIBS} Sketch_Shell_OSQt Sketch_Shell Sketch_Canvas_OSQt Sketch_Canvas Sketch_Tools Sketch_Actions
         Sketch_Links_Fakes Sketch_Document Action Action_testsupport PaintCore Image Image_MemMgr Desktop UI
         UI_OSQt MarkingMenu_OSQt Base_TestSupport Qt6::Test
    QT
    GL "${W_GL}")
  target_include_directories(${name}_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/Sketch/Canvas/Tests
                             ${PROJECT_SOURCE_DIR}/Sketch/Canvas/OSQt/Tests ${PROJECT_SOURCE_DIR}/Sketch/Tools/Framework/Tests
                             ${PROJECT_SOURCE_DIR}/Sketch/Shell/OSQt/Tests)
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

# A GoogleTest filter's positive patterns ("A.*:*Threads.*") as one regular expression.
function(_vq_filter_regex filter out)
  string(REPLACE "." "\\." regex "${filter}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  string(REPLACE ":" "$|^" regex "${regex}")
  set(${out} "^${regex}$" PARENT_SCOPE)
endfunction()

# The ThreadSanitizer tree runs only the tests the THREADS filter selects: it compiles only the
# test sources that define such a test (and every source that defines none: fixtures, helpers),
# so the threaded suites of a large executable do not bring all its other tests along.
# Parameterised and typed tests are named at run time by their instantiation, so a source that
# has them is always kept.
function(_vq_keep_threaded_sources target threads)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  _vq_filter_regex("${threads}" regex)
  set(kept "")
  set(selected 0)
  foreach(src IN LISTS sources)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
    if(src MATCHES "\\$<" OR NOT abs MATCHES "\\.(cpp|cc|cxx)$" OR NOT EXISTS "${abs}")
      list(APPEND kept "${src}")
      continue()
    endif()
    file(STRINGS "${abs}" lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    if(NOT lines)
      list(APPEND kept "${src}")
      continue()
    endif()
    set(keep FALSE)
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*(TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
        set(keep TRUE)
      elseif(line MATCHES "\\([ \t]*([A-Za-z_0-9]+)[ \t]*,[ \t]*([A-Za-z_0-9]+)")
        if("${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" MATCHES "${regex}")
          set(keep TRUE)
        endif()
      else()
        set(keep TRUE)  # a name this scan cannot read
      endif()
    endforeach()
    if(keep)
      list(APPEND kept "${src}")
      math(EXPR selected "${selected} + 1")
    endif()
  endforeach()
  if(selected EQUAL 0)
    message(FATAL_ERROR "${target}: no test source defines a test the filter \"${threads}\" selects")
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()

# env: the environment every entry of the executable gets (QT_QPA_PLATFORM=offscreen for QT).
# shards: how many processes the GL or THREADS part runs in (GL_SHARDS, THREADS_SHARDS).
function(_vq_register_tests name gl threads env shards_of_labelled)
  set(target ${name}_tests)
  if(threads AND "thread" IN_LIST VQ_SANITIZERS)
    _vq_keep_threaded_sources(${target} "${threads}")
  endif()
  _vq_count_tests(${target} count)
  set(rest "*")
  if(gl)
    set(label gl)
    set(filter "${gl}")
    set(label_env "QT_QPA_PLATFORM=xcb")
  elseif(threads)
    set(label threads)
    set(filter "${threads}")
    set(label_env "${env}")
  endif()
  if(gl OR threads)
    set(rest "-${filter}")
    if(shards_of_labelled GREATER 1)
      # Long window or threaded suites split over several processes (a window suite's each on an
      # X server of its own): <Component>.gl<n>of<N>, <Component>.threads<n>of<N>. Each share is
      # still longer than a suite run whole (that is why it was split), so it starts first (COST):
      # a fresh tree has no times of an earlier run to order by.
      math(EXPR last "${shards_of_labelled} - 1")
      foreach(i RANGE ${last})
        math(EXPR n "${i} + 1")
        set(shard_env ${label_env} "GTEST_TOTAL_SHARDS=${shards_of_labelled}" "GTEST_SHARD_INDEX=${i}")
        _vq_add_test_entry(${name}.${label}${n}of${shards_of_labelled} ${target} "${filter}" 2 ${label}
                           "${shard_env}")
      endforeach()
    else()
      _vq_add_test_entry(${name}.${label} ${target} "${filter}" 1 ${label} "${label_env}")
    endif()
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

# Every target of `dir` and its sub-folders, in the order they were defined (a folder's own first).
function(_vq_collect_targets dir out)
  get_property(result DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vq_collect_targets(${sub} sub_result)
    list(APPEND result ${sub_result})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The library targets among them.
function(_vq_collect_libraries dir out)
  _vq_collect_targets(${dir} targets)
  set(result "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|INTERFACE|SHARED|OBJECT)_LIBRARY$")
      list(APPEND result ${t})
    endif()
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

# --- Compile commands the compiler cache can share between checkouts --------------------------
# The compiler cache rewrites the absolute paths on a command line relative to the checkout (its
# base folder), so a second worktree or a fresh clone in another folder reuses the objects. Two
# things defeat that and are mended here, after every folder is configured:
#  - CMake's unity files include each source by absolute path: vq_portable_compiles() writes the
#    unity files itself, each source included by its path relative to the unity file, in the same
#    batches CMake would make (16 sources of one language, 32 for a test executable, in the target's order; a source with
#    options of its own, or SKIP_UNITY_BUILD_INCLUSION, compiles alone as CMake does);
#  - the test executables are told file paths (test data, helper programs) by definitions: those
#    that name a path are written to a generated header that the target force-includes, so only
#    the sources that use them see a different text in another checkout.
function(_vq_write_unity_batches target unity_dir lang sources out)
  set(files "")
  set(index 0)
  set(content "")
  set(count 0)
  list(LENGTH sources total)
  set(batch ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  if(target MATCHES "_tests$" AND VQ_TEST_UNITY_BATCH_SIZE)
    set(batch ${VQ_TEST_UNITY_BATCH_SIZE})
  endif()
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel "${unity_dir}" "${src}")
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL batch OR total EQUAL 0)
      set(file "${unity_dir}/unity_${index}_${lang}.${lang}")
      if(lang STREQUAL "cxx")
        set(file "${unity_dir}/unity_${index}_cxx.cxx")
      else()
        set(file "${unity_dir}/unity_${index}_c.c")
      endif()
      file(CONFIGURE OUTPUT "${file}" CONTENT "/* ${target}: sources compiled as one (cmake/VqComponent.cmake) */\n${content}" @ONLY)
      list(APPEND files "${file}")
      math(EXPR index "${index} + 1")
      set(content "")
      set(count 0)
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(_vq_relative_unity target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bindir ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(cxx "")
  set(c "")
  foreach(src IN LISTS sources)
    if(src MATCHES "\\$<")
      list(APPEND kept "${src}")
      continue()
    endif()
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${dir}")
    set(lang "")
    if(abs MATCHES "\\.(cpp|cc|cxx)$")
      set(lang cxx)
    elseif(abs MATCHES "\\.c$")
      set(lang c)
    endif()
    if(lang)
      foreach(prop SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS
                   COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value "${abs}" TARGET_DIRECTORY ${target} ${prop})
        if(value)
          set(lang "")
        endif()
      endforeach()
      get_source_file_property(value "${abs}" TARGET_DIRECTORY ${target} LANGUAGE)
      if(value)
        string(TOLOWER "${value}" value)
        if(NOT value STREQUAL lang)
          set(lang "")
        endif()
      endif()
    endif()
    if(lang)
      list(APPEND ${lang} "${abs}")
    else()
      list(APPEND kept "${abs}")
    endif()
  endforeach()
  set(unity_dir "${bindir}/CMakeFiles/${target}.dir/VqUnity")
  set(unity_files "")
  foreach(lang cxx c)
    if(${lang})
      _vq_write_unity_batches(${target} "${unity_dir}" ${lang} "${${lang}}" files)
      list(APPEND unity_files ${files})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY UNITY_BUILD OFF)
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${unity_files})
endfunction()

# Moves the definitions of `property` (COMPILE_DEFINITIONS or INTERFACE_COMPILE_DEFINITIONS) whose
# value names a path in the source or build tree, or a built file, to a force-included header.
function(_vq_path_definitions_to_header target property)
  get_target_property(defs ${target} ${property})
  if(NOT defs)
    return()
  endif()
  set(kept "")
  set(header_text "")
  foreach(def IN LISTS defs)
    if(def MATCHES "^([A-Za-z_][A-Za-z_0-9]*)=(.*)$"
       AND (def MATCHES "\\$<TARGET_FILE" OR def MATCHES "${PROJECT_SOURCE_DIR}" OR def MATCHES "${PROJECT_BINARY_DIR}"))
      string(APPEND header_text "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
    else()
      list(APPEND kept "${def}")
    endif()
  endforeach()
  if(header_text STREQUAL "")
    return()
  endif()
  get_target_property(bindir ${target} BINARY_DIR)
  set(header "${bindir}/CMakeFiles/${target}.dir/VqPaths.h")
  file(GENERATE OUTPUT "${header}" CONTENT "/* Paths this checkout's ${target} is told (cmake/VqComponent.cmake) */\n#pragma once\n${header_text}")
  set_property(TARGET ${target} PROPERTY ${property} ${kept})
  if(property STREQUAL "INTERFACE_COMPILE_DEFINITIONS")
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS "SHELL:-include ${header}")
  else()
    set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS "SHELL:-include ${header}")
  endif()
endfunction()

function(vq_portable_compiles)
  _vq_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      _vq_path_definitions_to_header(${t} INTERFACE_COMPILE_DEFINITIONS)
      continue()
    endif()
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    _vq_path_definitions_to_header(${t} COMPILE_DEFINITIONS)
    get_target_property(unity ${t} UNITY_BUILD)
    if(unity)
      _vq_relative_unity(${t})
    endif()
  endforeach()
endfunction()
