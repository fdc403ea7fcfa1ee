# Wall time of "--query-status" over many runs, a plain timed program run
# inside the sandbox by hand:
#   tests/sandbox/run-in-sandbox ./build/bench/startup_bench ./build/zedeviduv_ozozirovi [runs]
add_executable(startup_bench startup_bench.cpp)
target_include_directories(startup_bench PRIVATE ${PROJECT_SOURCE_DIR})
ziradizi_warnings(startup_bench)
