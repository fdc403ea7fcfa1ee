# Small helpers so that a folder's CMakeLists.txt needs only a few lines.
include(GoogleTest)

set(ZIRADIZI_SANDBOX ${PROJECT_SOURCE_DIR}/tests/sandbox/run-in-sandbox)
set(ZIRADIZI_GTEST_IN_SANDBOX ${PROJECT_SOURCE_DIR}/tests/sandbox/gtest-in-sandbox)

# lld links the product and the test programs (each with the debug
# information of the libraries it uses) several times faster than the
# default linker; it is used wherever the machine has it
# (scripts/install-deps installs it).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZIRADIZI_HAVE_LLD)
if(ZIRADIZI_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

function(ziradizi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZIRADIZI_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ziradizi_library(<name> SOURCES ... [SEPARATE ...] [USES <our libraries>]
#                  [EXTERNAL <third-party targets>])
# One static library per folder; headers are included as "<folder>/<header>".
# The library's files are compiled as one unit: the headers they share (the
# folder's own, Boost's, TinyXML's) are parsed once instead of once a file,
# which takes nearly half off compiling the libraries. The files named in
# SEPARATE (within SOURCES, relative to the folder) are compiled on their
# own: one whose file-local names clash with another file's, one that a
# program replaces at link time with its own, or one whose code, inlined
# into the others, a compiler check misreads.
function(ziradizi_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;SEPARATE;USES;EXTERNAL" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_USES} ${ARG_EXTERNAL})
  ziradizi_warnings(${name})
  target_precompile_headers(${name} REUSE_FROM library_headers)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  if(ARG_SEPARATE)
    set_source_files_properties(${ARG_SEPARATE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# ziradizi_test_code(<target>): the test files of <target> are compiled for
# build speed. The code under test comes from the libraries, built with the
# build type's own flags; the test files themselves (GoogleTest's templates
# in every one of them) need neither optimisation nor debug information, and
# they are half of what a full build compiles. A sanitizer build keeps its
# flags, so that its reports name lines in test code too.
function(ziradizi_test_code target)
  if(NOT ZIRADIZI_SANITIZE)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O0;-g0>")
  endif()
endfunction()

# ziradizi_test_headers(<target>): GoogleTest's and GoogleMock's headers
# take longer to parse than most test files take to compile; they are
# precompiled once, by the target test_headers below, and all test code
# (which has the same flags everywhere) reuses that.
function(ziradizi_test_headers target)
  target_precompile_headers(${target} REUSE_FROM test_headers)
endfunction()

# ziradizi_test_support(<name> SOURCES ... USES ... [DEFINITIONS ...]): code
# that several test programs share (fixtures, loopback servers, harnesses),
# compiled once with the flags of test code instead of once in every program
# that lists it. An object library: each program that links it gets every
# object whole, as if it listed the sources, so that a registration done by
# a static initialiser (a GoogleTest environment) still takes effect.
function(ziradizi_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES;DEFINITIONS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_USES} GTest::gtest GTest::gmock)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  ziradizi_warnings(${name})
  ziradizi_test_code(${name})
  ziradizi_test_headers(${name})
endfunction()

# ziradizi_test_program(<name> SOURCES ... USES ...): a GoogleTest program that
# CTest does not discover by itself; the sandboxed tests register it through
# ziradizi_system_test so that it only ever runs inside the sandbox. Every
# test program has the shared helpers of core/tests/test_support.h. Its
# files are compiled as one unit (they include the same headers and
# instantiate the same GoogleTest templates); a file whose file-local
# helpers clash with another's sets SKIP_UNITY_BUILD_INCLUSION.
function(ziradizi_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_USES} core_test_support
                        GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  ziradizi_warnings(${name})
  ziradizi_test_code(${name})
  ziradizi_test_headers(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
endfunction()

# ziradizi_unit_test(<name> [SANDBOX] SOURCES ... USES ...): a GoogleTest
# executable that CTest runs whole under the label "unit" (see
# ziradizi_unit_cases, which SANDBOX is handed to).
function(ziradizi_unit_test name)
  cmake_parse_arguments(ARG "SANDBOX" "" "SOURCES;USES" ${ARGN})
  ziradizi_test_program(${name} SOURCES ${ARG_SOURCES} USES ${ARG_USES})
  set(sandbox "")
  if(ARG_SANDBOX)
    set(sandbox SANDBOX)
  endif()
  ziradizi_unit_cases(${name} ${sandbox})
endfunction()

# ziradizi_unit_cases(<program> [SANDBOX] [TIMEOUT <s>] [FIXTURES <name>...]):
# one CTest test, named <program> and labelled "unit", that runs all the
# cases of a GoogleTest program in one process from its build folder, after
# the CTest fixtures named. A unit case touches nothing outside its own
# temporary directories, so the cases need no process of their own; starting
# the program once per case cost the suite more than the cases themselves
# (--output-on-failure shows which case failed; --gtest_filter picks cases
# when running the program by hand). SANDBOX runs the program whole in one
# throwaway sandbox (run-in-sandbox, as root): for a program whose code
# under test reports progress or takes lock slots, so that it uses the
# sandbox's lock file and status segment, never the machine's, where a root
# installer may be running.
function(ziradizi_unit_cases program)
  cmake_parse_arguments(ARG "SANDBOX" "TIMEOUT" "FIXTURES" ${ARGN})
  set(launcher "")
  if(ARG_SANDBOX)
    set(launcher ${ZIRADIZI_SANDBOX})
  endif()
  add_test(NAME ${program} COMMAND ${launcher} $<TARGET_FILE:${program}>
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${program} PROPERTIES LABELS unit)
  if(ARG_TIMEOUT)
    ziradizi_timeout(timeout ${ARG_TIMEOUT})
    set_tests_properties(${program} PROPERTIES TIMEOUT ${timeout})
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${program} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# ziradizi_system_test(<name> COMMAND <command> [args...] [TIMEOUT <s>]): a test
# whose command runs inside the throwaway namespace sandbox, label "system".
function(ziradizi_system_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  ziradizi_timeout(timeout ${ARG_TIMEOUT})
  add_test(NAME ${name} COMMAND ${ZIRADIZI_SANDBOX} ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS system TIMEOUT ${timeout})
endfunction()

# ziradizi_system_script(<script> [TIMEOUT <s>]): one system test per case of
# a system-test script (see driver/tests/system/startup_lib.sh), named
# <script name without .sh>.<case> and run as
#   <script> <case> BUILD_DIR SOURCE_DIR
# in a sandbox of its own. The cases are the functions case_<name> that the
# script defines at the start of a line: read from the script itself, so no
# case is left out or registered without its function. Editing the script
# reruns CMake.
function(ziradizi_system_script script)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  get_filename_component(path ${script} ABSOLUTE)
  get_filename_component(area ${script} NAME_WE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  # A line holding ";" comes as several list items; only the first can start
  # a definition.
  file(STRINGS ${path} lines REGEX "^case_[A-Za-z0-9_]+\\(\\)")
  set(cases)
  foreach(line ${lines})
    if(line MATCHES "^case_([A-Za-z0-9_]+)\\(\\)")
      list(APPEND cases ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT cases)
    message(FATAL_ERROR "${script} defines no case (a function case_<name>)")
  endif()
  foreach(case ${cases})
    ziradizi_system_test(${area}.${case}
      COMMAND ${path} ${case} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
      TIMEOUT ${ARG_TIMEOUT})
  endforeach()
endfunction()

# ziradizi_system_test_cases(<program> [TIMEOUT <s>] [FIXTURES <name>...]): one
# system test per case of a GoogleTest program (ziradizi_test_program), as the
# program lists its cases when it is built, named <program>.<Suite>.<Case>.
# Each case runs alone in a sandbox of its own, in English and in UTC as the
# product's tests expect, and requires the CTest fixtures named. A case
# renamed or added in the source is registered as it is (a parameterised case
# by its parameter's name, without the printed value, which for a struct holds
# addresses that change from build to build); a program that lists no case
# registers a test that fails.
function(ziradizi_system_test_cases program)
  cmake_parse_arguments(ARG "" "TIMEOUT" "FIXTURES" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  ziradizi_timeout(timeout ${ARG_TIMEOUT})
  set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR
    ${ZIRADIZI_GTEST_IN_SANDBOX} env -u LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE TZ=UTC)
  gtest_discover_tests(${program}
    NO_PRETTY_VALUES
    TEST_PREFIX "${program}."
    TEST_LIST ${program}_CASES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS system TIMEOUT ${timeout}
    DISCOVERY_TIMEOUT 60)
  # Read by CTest after the cases the discovery found.
  set(check ${CMAKE_CURRENT_BINARY_DIR}/${program}_cases_check.cmake)
  file(WRITE ${check}
    "if(NOT ${program}_CASES)\n"
    "  add_test(${program}.lists_no_case ${program}_lists_no_case)\n"
    "  set_tests_properties(${program}.lists_no_case PROPERTIES LABELS system)\n"
    "endif()\n")
  if(ARG_FIXTURES)
    file(APPEND ${check}
      "if(${program}_CASES)\n"
      "  set_tests_properties(\${${program}_CASES} PROPERTIES FIXTURES_REQUIRED \"${ARG_FIXTURES}\")\n"
      "endif()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${check})
endfunction()

# ziradizi_folder_library(<name> [PARTS ...] [SEPARATE ...] [USES ...]
#                         [EXTERNAL ...]):
# the library of a folder made of every .cpp file in it and in the
# sub-folders named in PARTS, which are parts of the folder's own library
# (none yet: no library), SEPARATE as in ziradizi_library, plus the tests
# each area of the folder registers in tests/<area>.cmake.
function(ziradizi_folder_library name)
  cmake_parse_arguments(ARG "" "" "PARTS;SEPARATE;USES;EXTERNAL;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(part ${ARG_PARTS})
    file(GLOB part_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp)
    list(APPEND sources ${part_sources})
  endforeach()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    ziradizi_library(${name} SOURCES ${sources} SEPARATE ${ARG_SEPARATE}
                     USES ${ARG_USES} EXTERNAL ${ARG_EXTERNAL})
  endif()
  file(GLOB areas CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cmake)
  foreach(area ${areas})
    include(${area})
  endforeach()
endfunction()

# ziradizi_embed_text(<target> <symbol> <file>): the bytes of <file> (relative
# to the calling folder) become part of <target> as
#   extern const char <symbol>[];            // NUL-terminated
#   extern const std::size_t <symbol>Size;   // without the NUL
# regenerated whenever the file changes, so the program carries exactly the
# text kept in the repository.
function(ziradizi_embed_text target symbol file)
  get_filename_component(input ${file} ABSOLUTE)
  ziradizi_embed_bytes(${target} ${symbol} ${input} ${input} "Embedding ${file}")
endfunction()

# ziradizi_embed_program(<target> <symbol> <program>): the built file of the
# executable target <program> becomes part of <target> as ziradizi_embed_text
# makes it, regenerated whenever the program is rebuilt.
function(ziradizi_embed_program target symbol program)
  ziradizi_embed_bytes(${target} ${symbol} $<TARGET_FILE:${program}> ${program}
                       "Embedding the program ${program}")
endfunction()

# The step both share: <input> read into a generated source of <target>,
# remade when <depends> (a file or a target) changes.
function(ziradizi_embed_bytes target symbol input depends comment)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    COMMENT "${comment}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# The precompiled test headers (ziradizi_test_headers), built from a source
# file that holds nothing else.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/test_headers.cpp
     CONTENT "// Builds the precompiled GoogleTest and GoogleMock headers.\n")
add_library(test_headers OBJECT ${PROJECT_BINARY_DIR}/test_headers.cpp)
target_link_libraries(test_headers PRIVATE GTest::gtest GTest::gmock)
ziradizi_warnings(test_headers)
ziradizi_test_code(test_headers)
target_precompile_headers(test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

# The standard and Boost headers that most library files include, parsed
# once (by the target library_headers) instead of once in every file: that
# takes a third off compiling a library file. The libraries' own definitions
# (Boost's, where they link it) touch none of these headers, so one
# precompiled set, made without them, serves every library.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/library_headers.cpp
     CONTENT "// Builds the precompiled headers of the libraries.\n")
add_library(library_headers OBJECT ${PROJECT_BINARY_DIR}/library_headers.cpp)
ziradizi_warnings(library_headers)
target_precompile_headers(library_headers PRIVATE
  <algorithm> <cstring> <functional> <map> <memory> <set> <sstream> <string> <utility> <vector>
  <boost/format.hpp> <boost/shared_ptr.hpp>)
