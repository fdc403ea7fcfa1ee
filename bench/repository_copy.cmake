# The cost of a copy of the loaded APT universe's Repository, as the
# resolver's trial resolves pay it (a Google Benchmark, run by hand):
#   ./build/bench/repository_copy [--slice N] [benchmark flags]
# The allocations are counted by core/tests/counting_allocator.cpp.
add_executable(repository_copy ${CMAKE_CURRENT_LIST_DIR}/repository_copy.cpp
               ${PROJECT_SOURCE_DIR}/core/tests/counting_allocator.cpp)
target_link_libraries(repository_copy PRIVATE bench_apt_universe packages benchmark::benchmark)
ziradizi_warnings(repository_copy)

# The smoke run on a slice of 1,000 packages; times are printed, never
# checked.
add_test(NAME repository_copy_smoke COMMAND repository_copy --slice 1000 --benchmark_min_time=0.01)
ziradizi_timeout(timeout 120)
set_tests_properties(repository_copy_smoke PROPERTIES LABELS unit TIMEOUT ${timeout})
set_target_properties(repository_copy PROPERTIES ZIRADIZI_TESTED ON)
