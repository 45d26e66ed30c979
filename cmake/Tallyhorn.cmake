# th_headers(<target> <PUBLIC|PRIVATE> [<folder>]): the headers of one folder (the current one unless
# named) on the target's include path, spelt from the top of the tree ("punch/Employee.h"). The folder
# is linked into an include root of its own (build/include/<folder>/<folder>), so a library's sources
# see its own folder and those of the libraries it links, nothing else: an include from a lower folder
# to a higher one, or to a sibling, does not build.
function(th_headers target scope)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(dir ${CMAKE_SOURCE_DIR}/${ARGV2})
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" key ${rel})
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  set(link ${root}/${rel})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(NOT current STREQUAL dir)
      file(REMOVE ${link})
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${dir} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# th_library(<target> DEPS <libs...>): one library of the sources in the current folder.
function(th_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  th_headers(${name} PUBLIC)
  # A library builds only once no source includes by a relative path (the root CMakeLists.txt).
  if(TARGET th_check_includes)
    add_dependencies(${name} th_check_includes)
  endif()
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# th_test(<name> DEPS <libs...>): one test executable of the sources in the current folder.
function(th_test name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  th_headers(${name} PRIVATE tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/platform/ui/qt/fonts.conf"
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# Most of a compile here is reading the same few large headers (the JSON library, GoogleTest, the
# standard library): every library and test program of several sources reads them once, precompiled.
option(TALLYHORN_PCH "Precompile the headers every source reads" ON)
# ccache keeps the compiles that read a precompiled header only when told that these differences
# are safe for them.
foreach(lang C CXX)
  if(TALLYHORN_PCH AND CMAKE_${lang}_COMPILER_LAUNCHER MATCHES "ccache$")
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
        ${CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()
function(th_precompile_headers dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(srcs ${t} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.cpp$")
    list(LENGTH srcs n)
    # Compiled in batches, a program reads these headers once a batch: a few times, which costs less
    # than precompiling them (about five reads).
    get_target_property(unity ${t} UNITY_BUILD)
    if(NOT (type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "EXECUTABLE") OR n LESS 3 OR unity)
      continue()
    endif()
    target_precompile_headers(${t} PRIVATE
      <algorithm> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional> <map> <memory>
      <mutex> <optional> <set> <sstream> <string> <string_view> <vector> <nlohmann/json.hpp>)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if("GTest::gtest" IN_LIST libs)
      target_precompile_headers(${t} PRIVATE <gtest/gtest.h>)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    th_precompile_headers(${d})
  endforeach()
endfunction()
