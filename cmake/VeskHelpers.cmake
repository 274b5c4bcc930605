# vesk_library(<name> SOURCES ... [DEPS ...])
# One static library per component folder; the repository root is the include
# root, so headers are included as "card/isa/isa.h".
function(vesk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(VESK_UNITY_LIBRARIES)
    set(VESK_UNITY_BATCH ${VESK_UNITY_LIBRARY_BATCH})
    set(VESK_UNITY_BATCH_KB ${VESK_UNITY_LIBRARY_BATCH_KB})
    vesk_unity_batches(${name} sources ${ARG_SOURCES})
  endif()
  add_library(${name} STATIC ${sources})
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

# vesk_unity_batches(<name> <out-var> <sources...>): for VESK_UNITY_TESTS and
# VESK_UNITY_LIBRARIES, writes files that each include up to VESK_UNITY_BATCH of the given .cpp
# files and sets <out-var> to them (a batch of one is the file itself), plus
# the sources left apart: those that are not .cpp files, those the build
# writes, and those with compile definitions or options of their own (set
# them before vesk_test). A run of files of more than VESK_UNITY_BATCH_KB
# kilobytes is cut into batches of about equal size (in order): a batch of
# several large files would otherwise hold up the end of a build on a
# machine of few cores. The batches include their files by
# paths relative to themselves, so that the compiler cache, which sees the
# checkout's paths relative to it, hits the same entries from a clone in
# another folder (the batches CMake writes itself name their files by
# absolute path, which reach the preprocessed text and __FILE__).
function(vesk_unity_batches name out)
  set(result)
  set(cpp_sources)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" in_build)
    # Files the build writes stay apart (the commands that write them run
    # first only for the target's own sources), as do files compiled with
    # settings of their own.
    get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    if(source MATCHES "\\.cpp$" AND in_build EQUAL -1 AND EXISTS ${path}
       AND NOT definitions AND NOT options)
      list(APPEND cpp_sources ${path})
    else()
      list(APPEND result ${source})
    endif()
  endforeach()
  list(LENGTH cpp_sources count)
  set(members)
  set(written 0)
  set(index 0)
  foreach(source ${cpp_sources})
    list(APPEND members ${source})
    math(EXPR index "${index} + 1")
    list(LENGTH members size)
    if(size EQUAL VESK_UNITY_BATCH OR index EQUAL count)
      vesk_split_unity_run(${name} written batch_sources ${members})
      list(APPEND result ${batch_sources})
      set(members)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vesk_split_unity_run(<name> <index-var> <out-var> <files...>): cuts the run
# of files into as few batches as keep each under VESK_UNITY_BATCH_KB
# kilobytes where the files allow (each file goes to the batch its middle
# byte falls in when the run is cut into equal shares), writes them from
# batch number <index-var> on, advances it and sets <out-var> to the batches.
function(vesk_split_unity_run name index_var out)
  set(index ${${index_var}})
  set(sizes)
  set(total 0)
  foreach(member ${ARGN})
    file(SIZE ${member} size)
    # An empty file still counts, so that every file has a place.
    math(EXPR size "${size} + 1")
    list(APPEND sizes ${size})
    math(EXPR total "${total} + ${size}")
  endforeach()
  set(batches 1)
  if(VESK_UNITY_BATCH_KB)
    math(EXPR batches "(${total} + ${VESK_UNITY_BATCH_KB} * 1024 - 1) / (${VESK_UNITY_BATCH_KB} * 1024)")
  endif()
  set(result)
  set(members)
  set(current 0)
  set(before 0)
  list(LENGTH ARGN count)
  math(EXPR last "${count} - 1")
  foreach(position RANGE ${last})
    list(GET ARGN ${position} member)
    list(GET sizes ${position} size)
    math(EXPR share "(2 * ${before} + ${size}) * ${batches} / (2 * ${total})")
    math(EXPR before "${before} + ${size}")
    if(NOT share EQUAL current AND members)
      vesk_write_unity_batch(${name} ${index} file ${members})
      list(APPEND result ${file})
      math(EXPR index "${index} + 1")
      set(members)
      set(current ${share})
    endif()
    list(APPEND members ${member})
  endforeach()
  vesk_write_unity_batch(${name} ${index} file ${members})
  list(APPEND result ${file})
  math(EXPR index "${index} + 1")
  set(${index_var} ${index} PARENT_SCOPE)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# vesk_write_unity_batch(<name> <index> <out-var> <files...>): sets <out-var>
# to the file itself for one file, else to a batch file that includes them.
function(vesk_write_unity_batch name index out)
  list(LENGTH ARGN size)
  if(size EQUAL 1)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/vesk_unity)
  set(text "/* Source files compiled together (written by the build). */\n")
  foreach(member ${ARGN})
    file(RELATIVE_PATH relative ${folder} ${member})
    string(APPEND text "#include \"${relative}\"\n")
  endforeach()
  set(file ${folder}/${name}_${index}.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# vesk_test(<name> SOURCES ... DEPS ... [LABELS ...] [WHOLE | APART])
# One GoogleTest executable per component, registered with CTest (label "unit"
# unless others are given). Each test case runs as its own CTest test, unless
# WHOLE is given or the tree is a sanitizer tree (or VESK_WHOLE_TESTS): then the executable runs once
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
  set(sources ${ARG_SOURCES})
  if(VESK_UNITY_TESTS)
    vesk_unity_batches(${name} sources ${ARG_SOURCES})
  endif()
  if(registered)
    add_executable(${name} ${sources})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vesk_test_main)
  target_precompile_headers(${name} REUSE_FROM vesk_test_main)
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
  if(ARG_WHOLE OR ((VESK_SANITIZE OR VESK_TSAN OR VESK_WHOLE_TESTS) AND NOT ARG_APART))
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "LOCPATH=${VESK_TEST_LOCPATH}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "LOCPATH=${VESK_TEST_LOCPATH}")
    # The discovery writes its properties out as words, which splits a list
    # of labels; a second script, read after the discovered cases, gives
    # them every label.
    list(LENGTH ARG_LABELS label_count)
    if(label_count GREATER 1)
      set(label_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
      file(WRITE "${label_script}"
        "if(DEFINED ${name}_TESTS)\n"
        "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\"\n"
        "    ENVIRONMENT \"LOCPATH=${VESK_TEST_LOCPATH}\")\n"
        "endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${label_script}")
    endif()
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
