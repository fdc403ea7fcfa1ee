# The reader of APT's installation plan over a generated plan of 20,000 and
# 40,000 lines (a Google Benchmark, run by hand):
#   ./build/bench/apt_plan_bench
add_executable(apt_plan_bench apt_plan_bench.cpp)
target_link_libraries(apt_plan_bench PRIVATE package_tools benchmark::benchmark)
ziradizi_warnings(apt_plan_bench)
