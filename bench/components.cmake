# The package lists of a large selection, the package report and the
# closure over a long requirement chain (a Google Benchmark, run by hand,
# best from an optimised build directory):
#   ./build/bench/components_bench [benchmark flags]
# Each size is doubled; the header of components_bench.cpp says which growth
# to expect.
add_executable(components_bench ${CMAKE_CURRENT_LIST_DIR}/components_bench.cpp)
target_include_directories(components_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(components_bench PRIVATE driver benchmark::benchmark)
ziradizi_warnings(components_bench)

# The smoke run on tiny sizes: every fixture is checked to be the workload
# it claims; times are printed, never checked.
add_test(NAME components_bench_smoke COMMAND components_bench --smoke --benchmark_min_time=0.001)
ziradizi_timeout(timeout 120)
set_tests_properties(components_bench_smoke PROPERTIES LABELS unit TIMEOUT ${timeout})
set_target_properties(components_bench PROPERTIES ZIRADIZI_TESTED ON)
