# md5_file against coreutils' md5sum on one large file (256 MiB by default):
#   ./build/bench/md5_bench [directory] [MiB]
add_executable(md5_bench ${CMAKE_CURRENT_LIST_DIR}/md5_bench.cpp)
target_link_libraries(md5_bench PRIVATE core)
ziradizi_warnings(md5_bench)
