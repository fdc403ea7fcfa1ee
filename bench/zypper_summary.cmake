# The merge of zypper's dry-run answer into the resolved list: a generated
# answer of 20,000 "solvable" elements over the eight lists of the install
# summary, loaded as the installer loads it and merged into a resolved list
# of 5,000 packages (a Google Benchmark, run by hand):
#   ./build/bench/zypper_summary_bench
add_executable(zypper_summary_bench zypper_summary.cpp)
target_link_libraries(zypper_summary_bench PRIVATE package_tools benchmark::benchmark)
ziradizi_warnings(zypper_summary_bench)
