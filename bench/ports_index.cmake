# The FreeBSD ports INDEX loader over generated INDEX files (Google
# Benchmark, run by hand): ./build/bench/ports_index_bench
add_executable(ports_index_bench ${CMAKE_CURRENT_LIST_DIR}/ports_index_bench.cpp)
target_include_directories(ports_index_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(ports_index_bench PRIVATE package_tools benchmark::benchmark)
ziradizi_warnings(ports_index_bench)

# The smoke run: 1,000 lines through the loader and resolveRequires, the
# names and requirements checked against the generator's; times are
# printed, never checked.
add_test(NAME ports_index_smoke COMMAND ports_index_bench --smoke)
ziradizi_timeout(timeout 120)
set_tests_properties(ports_index_smoke PROPERTIES LABELS unit TIMEOUT ${timeout})
set_target_properties(ports_index_bench PROPERTIES ZIRADIZI_TESTED ON)
