# vesk_library(<name> SOURCES ... [DEPS ...])
# One static library per component folder; the repository root is the include
# root, so headers are included as "card/isa/isa.h".
function(vesk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# vesk_group(<group> <target>): makes the build target <group> (created on
# first use) build <target>, so that a tree can build one kind of target alone.
function(vesk_group group target)
  if(NOT TARGET ${group})
    add_custom_target(${group})
  endif()
  add_dependencies(${group} ${target})
endfunction()

# vesk_test(<name> SOURCES ... DEPS ... [LABELS ...] [WHOLE | APART])
# One GoogleTest executable per component, registered with CTest (label "unit"
# unless others are given). Each test case runs as its own CTest test, unless
# WHOLE is given or the tree is a sanitizer tree: then the executable runs once
# as one CTest test, for suites whose processes share a costly start (such as
# building instrument samples, or a sanitizer's own start). APART keeps each
# case in a process of its own in every tree, for suites whose cases change
# process-wide state that cannot be set back (a font catalogue that refuses
# registration after first use, a clipboard left held by an ended thread).
# Every test compiles with the precompiled header of vesk_test_main (GoogleTest
# and the common standard headers, at -O1); with VESK_UNITY_TESTS its files
# compile together in batches, so names at file scope (anonymous namespaces
# included) must not clash between the test files of one executable. The build target vesk_<label>_tests
# builds the tests of each label. With VESK_UNIT_TESTS off, a unit-labelled
# test is still defined (its includes are still checked for layering) but left
# out of the default build and of CTest; vesk_unit_tests still builds it.
function(vesk_test name)
  cmake_parse_arguments(ARG "WHOLE;APART" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  set(registered ON)
  if("unit" IN_LIST ARG_LABELS AND NOT VESK_UNIT_TESTS)
    set(registered OFF)
  endif()
  if(registered)
    add_executable(${name} ${ARG_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vesk_test_main)
  target_precompile_headers(${name} REUSE_FROM vesk_test_main)
  if(VESK_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VESK_UNITY_BATCH})
  endif()
  if(TARGET vesk_test_locale)
    add_dependencies(${name} vesk_test_locale)
  endif()
  foreach(label ${ARG_LABELS})
    vesk_group(vesk_${label}_tests ${name})
  endforeach()
  if(NOT registered)
    return()
  endif()
  # A sanitized process starts slowly, so the sanitizer trees run every test
  # executable once, as one CTest test; the other trees run each case apart.
  if(ARG_WHOLE OR ((VESK_SANITIZE OR VESK_TSAN) AND NOT ARG_APART))
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "LOCPATH=${VESK_TEST_LOCPATH}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "LOCPATH=${VESK_TEST_LOCPATH}")
  endif()
endfunction()

# vesk_subdirectories(<folder> ...): adds each listed sub-folder that has a
# CMakeLists.txt, so a component appears in the build as soon as it exists.
function(vesk_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
