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

# ziradizi_unit_test(<name> SOURCES ... USES ...): a GoogleTest executable whose
# cases CTest discovers one by one under the label "unit".
function(ziradizi_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_USES} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  ziradizi_warnings(${name})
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
