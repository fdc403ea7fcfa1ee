# The resolver on this machine's APT universe, a timed program run by hand
# (see resolver_bench.cpp), best from an optimised build directory:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-bench --target resolver_bench
#   bench/resolver_compare.sh build-bench/bench/resolver_bench /tmp/resolver-bench
# The script runs the program (which prints its own table) and then
# apt-get -s and testsolv on the same requests, and prints the comparison.
add_executable(resolver_bench ${CMAKE_CURRENT_LIST_DIR}/resolver_bench.cpp)
target_link_libraries(resolver_bench PRIVATE resolver_test_harness bench_apt_universe sources)
target_compile_definitions(resolver_bench PRIVATE
  ZIRADIZI_BENCH_REQUESTS="${CMAKE_CURRENT_LIST_DIR}/requests.txt")
ziradizi_warnings(resolver_bench)
