# FileFetcher on one large file over the loopback test server: the download
# with its MD5 check, then the MD5 hit, and the peak RSS (a timed CLI, not a
# test):
#   ./build/bench/fetch_bench [MiB]
# The server support of the download tests comes along; it registers a
# GoogleTest environment that this program never runs, hence GTest::gtest.
add_executable(fetch_bench ${CMAKE_CURRENT_LIST_DIR}/fetch_bench.cpp
  ${PROJECT_SOURCE_DIR}/sources/tests/download_test_support.cpp
  ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp)
target_link_libraries(fetch_bench PRIVATE sources GTest::gtest Threads::Threads)
target_compile_definitions(fetch_bench PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers")
ziradizi_warnings(fetch_bench)
