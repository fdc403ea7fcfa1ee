# FileFetcher on one large file over the loopback test server: the download
# with its MD5 check, then the MD5 hit, and the peak RSS (a timed CLI, not a
# test):
#   ./build/bench/fetch_bench [MiB]
# The server support of the download tests comes along; it registers a
# GoogleTest environment that this program never runs, hence GTest::gtest.
add_executable(fetch_bench ${CMAKE_CURRENT_LIST_DIR}/fetch_bench.cpp)
target_link_libraries(fetch_bench PRIVATE download_test_support core_test_support sources
                      GTest::gtest Threads::Threads)
ziradizi_warnings(fetch_bench)
