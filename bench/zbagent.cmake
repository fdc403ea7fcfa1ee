# The container agent's road: the gate reading a stream of packets, the
# node list with the marking of absent components, the install request, one
# round trip through the gate (a Google Benchmark, run by hand):
#   ./build/bench/zbagent_bench
add_executable(zbagent_bench zbagent_bench.cpp)
target_link_libraries(zbagent_bench PRIVATE package_tools zbagent_test_support benchmark::benchmark)
ziradizi_warnings(zbagent_bench)
