# The component page's tree of a generated answer of 1,000 and 2,000
# components (Google Benchmark, run by hand, best from an optimised build):
#   ./build/bench/webui_component_page_bench
add_executable(webui_component_page_bench ${CMAKE_CURRENT_LIST_DIR}/webui_component_page_bench.cpp)
target_include_directories(webui_component_page_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webui_component_page_bench PRIVATE webserver_pages benchmark::benchmark)
ziradizi_warnings(webui_component_page_bench)
