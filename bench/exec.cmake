# Timings of the command runners ("true" per runner, 64 MiB producers, cat
# through ChildProcess), a plain timed program run by hand:
# ./build/bench/exec_bench [runs]
add_executable(exec_bench exec_bench.cpp)
target_link_libraries(exec_bench PRIVATE core)
ziradizi_warnings(exec_bench)
