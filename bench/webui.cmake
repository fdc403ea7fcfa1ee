# The web interface's transport and answer documents (Google Benchmark, run
# by hand, best from an optimised build directory):
#   ./build/bench/webui_bench [benchmark flags]
# Round trips over a real Unix socket in a scratch directory (a 200-byte
# request and a 1 KiB answer, and a 2 MiB answer) and the base64 data
# answer of 1 MiB, and the progress answer with a full console capture.
add_executable(webui_bench ${CMAKE_CURRENT_LIST_DIR}/webui_bench.cpp)
target_include_directories(webui_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(webui_bench PRIVATE webui benchmark::benchmark)
ziradizi_warnings(webui_bench)
