# The web front end's page building (Google Benchmark, run by hand, best from
# an optimised build directory):
#   ./build/bench/webui_frontend_bench [benchmark flags]
add_executable(webui_frontend_bench ${CMAKE_CURRENT_LIST_DIR}/webui_frontend_bench.cpp)
target_include_directories(webui_frontend_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webui_frontend_bench PRIVATE webui_frontend benchmark::benchmark)
ziradizi_warnings(webui_frontend_bench)
