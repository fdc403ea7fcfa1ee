# Sanitized builds. -DZIRADIZI_SANITIZE=address,undefined (a comma list)
# compiles and links every library, test, tool and the executable with those
# sanitizers, so that the whole suite, the system tests included, runs
# checked. scripts/check-sanitizers configures such a tree and runs the suite
# with leak detection on. -DZIRADIZI_SANITIZE=thread builds for
# ThreadSanitizer instead (it cannot be combined with the others), for the
# tests of the code that several threads share. Empty (the default) builds
# without sanitizers.

set(ZIRADIZI_SANITIZE "" CACHE STRING
    "Sanitizers to build with, a comma list of address, undefined, leak, or thread alone (empty: none)")

# A sanitized program runs several times slower than a plain one, and every
# fork of it costs more: the tests' time limits (CTest's TIMEOUT) are
# multiplied by this factor, and so are the time bounds inside the tests.
# CTest hands it to every test it runs as ZIRADIZI_TIME_FACTOR, which the
# shell cases (driver/tests/system/startup_lib.sh) and the C++ tests
# (core/tests/time_factor.h) read.
set(ZIRADIZI_TIMEOUT_FACTOR 1)
if(ZIRADIZI_SANITIZE)
  set(ZIRADIZI_TIMEOUT_FACTOR 4)
endif()
# Read by CTest with the tests of the top folder, before it runs any test.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/time_factor.cmake
     CONTENT "set(ENV{ZIRADIZI_TIME_FACTOR} ${ZIRADIZI_TIMEOUT_FACTOR})\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${PROJECT_BINARY_DIR}/time_factor.cmake)
# Every test sees the factor its own limit was scaled with.
add_test(NAME time_factor
         COMMAND sh -c "test \"$ZIRADIZI_TIME_FACTOR\" = ${ZIRADIZI_TIMEOUT_FACTOR} || \
{ echo \"ZIRADIZI_TIME_FACTOR is '$ZIRADIZI_TIME_FACTOR', not ${ZIRADIZI_TIMEOUT_FACTOR}\"; exit 1; }")
set_tests_properties(time_factor PROPERTIES LABELS unit)

# ziradizi_timeout(<var> <seconds>): the time limit of a test in this build.
function(ziradizi_timeout var seconds)
  math(EXPR scaled "${seconds} * ${ZIRADIZI_TIMEOUT_FACTOR}")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()

if(ZIRADIZI_SANITIZE)
  string(REPLACE "," ";" ziradizi_sanitizers "${ZIRADIZI_SANITIZE}")
  foreach(sanitizer IN LISTS ziradizi_sanitizers)
    if(NOT sanitizer MATCHES "^(address|undefined|leak|thread)$")
      message(FATAL_ERROR "ZIRADIZI_SANITIZE: unknown sanitizer '${sanitizer}' "
                          "(known: address, undefined, leak, thread)")
    endif()
  endforeach()
  list(LENGTH ziradizi_sanitizers ziradizi_sanitizer_count)
  if("thread" IN_LIST ziradizi_sanitizers AND ziradizi_sanitizer_count GREATER 1)
    message(FATAL_ERROR "ZIRADIZI_SANITIZE: thread cannot be combined with other sanitizers")
  endif()
  list(JOIN ziradizi_sanitizers "," ziradizi_sanitizer_list)

  set(ziradizi_sanitize_flags -fsanitize=${ziradizi_sanitizer_list} -fno-omit-frame-pointer)
  if("undefined" IN_LIST ziradizi_sanitizers)
    # Undefined behaviour ends the program, so that a test that meets it fails.
    list(APPEND ziradizi_sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  # The instrumentation misleads gcc's flow analysis into false
  # "may be used uninitialized" warnings inside the standard library
  # (std::regex, std::function); the plain build still checks that warning.
  add_compile_options(${ziradizi_sanitize_flags} -Wno-maybe-uninitialized)
  add_link_options(${ziradizi_sanitize_flags})
  message(STATUS "Sanitizers: ${ziradizi_sanitizer_list}")
endif()
