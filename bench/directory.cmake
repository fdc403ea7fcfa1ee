# The directory source's brief read of 2,000 .rpm files, batched and one
# rpm command per file, a timed program run by hand inside the sandbox
# (see directory_bench.cpp; ctest -R packages_rpm_fixtures builds the
# package it copies):
#   tests/sandbox/run-in-sandbox build/bench/directory_bench [--files N] [--rpm PATH]
add_executable(directory_bench ${CMAKE_CURRENT_LIST_DIR}/directory_bench.cpp)
target_link_libraries(directory_bench PRIVATE sources)
target_compile_definitions(directory_bench PRIVATE
  ZIRADIZI_RPM_FIXTURES_DIR="${ZIRADIZI_RPM_FIXTURES_DIR}")
ziradizi_warnings(directory_bench)
