# Small helpers so that a folder's CMakeLists.txt needs only a few lines.
include(GoogleTest)

set(ZIRADIZI_SANDBOX ${PROJECT_SOURCE_DIR}/tests/sandbox/run-in-sandbox)

function(ziradizi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZIRADIZI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ziradizi_library(<name> SOURCES ... [USES <our libraries>] [EXTERNAL <third-party targets>])
# One static library per folder; headers are included as "<folder>/<header>".
function(ziradizi_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES;EXTERNAL" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_USES} ${ARG_EXTERNAL})
  ziradizi_warnings(${name})
endfunction()

# ziradizi_test_program(<name> SOURCES ... USES ...): a GoogleTest program that
# CTest does not discover by itself; the sandboxed tests register it through
# ziradizi_system_test so that it only ever runs inside the sandbox.
function(ziradizi_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_USES} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  ziradizi_warnings(${name})
endfunction()

# ziradizi_unit_test(<name> SOURCES ... USES ...): a GoogleTest executable whose
# cases CTest discovers one by one under the label "unit".
function(ziradizi_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  ziradizi_test_program(${name} SOURCES ${ARG_SOURCES} USES ${ARG_USES})
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS unit
    DISCOVERY_TIMEOUT 60)
endfunction()

# ziradizi_system_test(<name> COMMAND <command> [args...] [TIMEOUT <s>]): a test
# whose command runs inside the throwaway namespace sandbox, label "system".
function(ziradizi_system_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${ZIRADIZI_SANDBOX} ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS system TIMEOUT ${ARG_TIMEOUT})
endfunction()

# ziradizi_folder_library(<name> [USES ...] [EXTERNAL ...]): the library of a
# folder made of every .cpp file in it (none yet: no library), plus the tests
# each area of the folder registers in tests/<area>.cmake.
function(ziradizi_folder_library name)
  cmake_parse_arguments(ARG "" "" "USES;EXTERNAL;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    ziradizi_library(${name} SOURCES ${sources} USES ${ARG_USES} EXTERNAL ${ARG_EXTERNAL})
  endif()
  file(GLOB areas CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cmake)
  foreach(area ${areas})
    include(${area})
  endforeach()
endfunction()
