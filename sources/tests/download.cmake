# The download service and the file fetcher against loopback HTTP, HTTPS and
# FTP servers that the tests start themselves.
ziradizi_unit_test(download_tests
  SOURCES tests/downloader_test.cpp tests/file_fetcher_test.cpp tests/download_test_support.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES sources)
target_compile_definitions(download_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${CMAKE_CURRENT_SOURCE_DIR}/tests/servers")

# HTTPS with a test CA added to the system CA bundle: only in the sandbox.
add_executable(download_sandbox_tests tests/https_sandbox_test.cpp tests/download_test_support.cpp
               ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp)
target_link_libraries(download_sandbox_tests PRIVATE sources GTest::gtest GTest::gmock GTest::gtest_main
                      Threads::Threads)
target_compile_definitions(download_sandbox_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${CMAKE_CURRENT_SOURCE_DIR}/tests/servers")
ziradizi_warnings(download_sandbox_tests)
ziradizi_system_test(download_https_sandbox COMMAND $<TARGET_FILE:download_sandbox_tests>)
add_dependencies(download_tests download_sandbox_tests)
