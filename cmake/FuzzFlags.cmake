# The libFuzzer build's compiler flags (see cmake/Fuzz.cmake). They are
# directory options, taken by every target made after them: included before
# the precompiled headers are made, whose flags must be those of the files
# that use them.
option(ZIRADIZI_FUZZ "Build the libFuzzer programs of fuzz/ (clang only)" OFF)

if(ZIRADIZI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZIRADIZI_FUZZ needs clang as the C++ compiler (CXX=clang++)")
  endif()
  set(ZIRADIZI_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                          -fno-omit-frame-pointer)
  add_compile_options(${ZIRADIZI_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${ZIRADIZI_FUZZ_FLAGS})
endif()
