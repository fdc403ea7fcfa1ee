# Cost of one progress report on the real lock file and segment key. It
# refuses to run outside the sandbox:
#   tests/sandbox/run-in-sandbox ./build/bench/progress_bench
add_executable(progress_bench progress_bench.cpp)
target_link_libraries(progress_bench PRIVATE core benchmark::benchmark)
ziradizi_warnings(progress_bench)
