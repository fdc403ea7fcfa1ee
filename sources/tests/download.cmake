# The loopback HTTP, HTTPS and FTP servers of the download tests and their
# GoogleTest environment (tests/download_test_support.h), shared with the
# tests of the layers above.
ziradizi_test_support(download_test_support
  SOURCES tests/download_test_support.cpp
  USES sources GTest::gtest
  DEFINITIONS ZIRADIZI_SOURCES_TEST_SERVERS="${CMAKE_CURRENT_SOURCE_DIR}/tests/servers")

# The download service and the file fetcher against loopback HTTP, HTTPS and
# FTP servers that the tests start themselves.
ziradizi_unit_test(download_tests
  SOURCES tests/downloader_test.cpp tests/file_fetcher_test.cpp tests/loopback_server_test.cpp
  USES download_test_support sources)
target_compile_definitions(download_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${CMAKE_CURRENT_SOURCE_DIR}/tests/servers")

# HTTPS with a test CA added to the system CA bundle: only in the sandbox.
ziradizi_test_program(download_sandbox_tests
  SOURCES tests/https_sandbox_test.cpp
  USES download_test_support sources)
target_compile_definitions(download_sandbox_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${CMAKE_CURRENT_SOURCE_DIR}/tests/servers")
ziradizi_system_test(download_https_sandbox COMMAND $<TARGET_FILE:download_sandbox_tests>)

# The file fetcher's target directory against a directory of another user:
# only in the sandbox.
ziradizi_test_program(fetcher_sandbox_tests
  SOURCES tests/file_fetcher_sandbox_test.cpp
  USES download_test_support sources)
ziradizi_system_test(download_fetcher_sandbox COMMAND $<TARGET_FILE:fetcher_sandbox_tests>)
add_dependencies(download_tests download_sandbox_tests fetcher_sandbox_tests)
