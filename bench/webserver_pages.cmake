# The web front end's page building (Google Benchmark, run by hand, best from
# an optimised build directory):
#   ./build/bench/webserver_pages_bench [benchmark flags]
add_executable(webserver_pages_bench ${CMAKE_CURRENT_LIST_DIR}/webserver_pages_bench.cpp)
target_include_directories(webserver_pages_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webserver_pages_bench PRIVATE webserver_pages benchmark::benchmark)
ziradizi_warnings(webserver_pages_bench)
