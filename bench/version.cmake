# Version comparisons over the rpm oracle's generated texts:
#   ./build/bench/version_bench
# The texts come from core/tests/version_oracle.py, which writes them without
# needing the rpm module.
find_program(ZIRADIZI_BENCH_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(ZIRADIZI_BENCH_PYTHON3 NAMES python3)
if(ZIRADIZI_BENCH_PYTHON3)
  set(version_bench_texts ${CMAKE_CURRENT_BINARY_DIR}/version_bench_texts.txt)
  set(version_oracle_script ${PROJECT_SOURCE_DIR}/core/tests/version_oracle.py)
  add_custom_command(OUTPUT ${version_bench_texts}
    COMMAND ${ZIRADIZI_BENCH_PYTHON3} ${version_oracle_script} --write-texts ${version_bench_texts}
    DEPENDS ${version_oracle_script}
    COMMENT "Generating the version texts of the benchmark")
  add_custom_target(version_bench_texts DEPENDS ${version_bench_texts})

  add_executable(version_bench version_bench.cpp ${PROJECT_SOURCE_DIR}/core/tests/counting_allocator.cpp)
  target_link_libraries(version_bench PRIVATE core benchmark::benchmark)
  target_compile_definitions(version_bench PRIVATE VERSION_BENCH_TEXTS="${version_bench_texts}")
  ziradizi_warnings(version_bench)
  add_dependencies(version_bench version_bench_texts)
else()
  message(STATUS "No python3: version_bench is not built")
endif()
