# Fuzz targets: one program per reader of outside input (fuzz/).
#
# Every target is built twice:
#  (a) always, with the ordinary compiler, linked to fuzz/replay_main.cpp:
#      the CTest test "fuzz_replay.<name>" (label "unit") runs every file of
#      the target's seed corpus and of fuzz/regressions/<name>/ through it,
#      so that each run of the suite replays them;
#  (b) with -DZIRADIZI_FUZZ=ON and clang as the compiler, also as the
#      libFuzzer program "fuzz_<name>" (-fsanitize=fuzzer,address,undefined).
#      The whole tree is then built with the sanitizers and libFuzzer's
#      coverage instrumentation, so that the readers inside our libraries
#      guide the fuzzer. scripts/fuzz configures such a build directory of
#      its own and runs the campaigns.

# ZIRADIZI_FUZZ and its compiler flags: cmake/FuzzFlags.cmake.

# The replay programs' main, compiled once and linked into each of them.
# The replay programs' own files are compiled as test code (see
# ziradizi_test_code): the readers they feed come from the libraries, built
# with the build type's flags, and a replay of the corpus takes no time.
add_library(fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(fuzz_replay_main PUBLIC Boost::filesystem)
ziradizi_warnings(fuzz_replay_main)
ziradizi_test_code(fuzz_replay_main)

# ziradizi_fuzz_target(<name> SOURCES ... [USES <libraries>] [CORPUS <dirs or files>...]
#                      [DICT <file>])
# CORPUS names the seed corpus: directories (every regular file in them) and
# single files, usually fixtures of the tests, used where they lie. DICT is
# the libFuzzer dictionary of the format (element and attribute names of an
# XML reader); scripts/fuzz hands it to the fuzzer.
function(ziradizi_fuzz_target name)
  cmake_parse_arguments(ARG "" "DICT" "SOURCES;USES;CORPUS" ${ARGN})

  add_executable(fuzz_replay_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_replay_${name} PRIVATE fuzz_replay_main ${ARG_USES})
  ziradizi_warnings(fuzz_replay_${name})
  ziradizi_test_code(fuzz_replay_${name})
  add_test(NAME fuzz_replay.${name}
           COMMAND fuzz_replay_${name} ${ARG_CORPUS}
                   --optional ${PROJECT_SOURCE_DIR}/fuzz/regressions/${name})
  ziradizi_timeout(timeout 120)
  set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS unit TIMEOUT ${timeout})

  # What scripts/fuzz needs to know of the target: its seeds and dictionary.
  set(manifest "${CMAKE_BINARY_DIR}/fuzz/targets/${name}")
  list(JOIN ARG_CORPUS "\n" corpus_lines)
  file(GENERATE OUTPUT ${manifest}.corpus CONTENT "${corpus_lines}\n")
  file(GENERATE OUTPUT ${manifest}.dict CONTENT "${ARG_DICT}\n")

  if(ZIRADIZI_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_USES})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    ziradizi_warnings(fuzz_${name})
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/bin)
    add_dependencies(fuzz_all fuzz_${name})
  endif()
endfunction()

if(ZIRADIZI_FUZZ)
  add_custom_target(fuzz_all)
endif()

# The targets name the libraries they use before those are added (CMake
# resolves the names once every folder is read).
add_subdirectory(${PROJECT_SOURCE_DIR}/fuzz ${PROJECT_BINARY_DIR}/fuzz)
