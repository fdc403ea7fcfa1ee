# The embedded server: pure routines, the admission rules, the in-process
# server with the test clock, and the fatal start-up paths. In the sandbox:
# a case binds again the port a server of its own let go of, which on the
# machine's network another program could take meanwhile.
add_library(webserver_httpd_test_support STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_callbacks.cpp)
target_link_libraries(webserver_httpd_test_support PUBLIC webserver_httpd)
ziradizi_warnings(webserver_httpd_test_support)

ziradizi_unit_test(webserver_httpd_tests SANDBOX
  SOURCES tests/pure_test.cpp tests/admission_test.cpp tests/server_test.cpp tests/fatal_test.cpp
          tests/limits_test.cpp
  USES webserver_httpd_test_support webserver_httpd)

add_executable(httpd_test_server tests/httpd_test_server.cpp)
target_link_libraries(httpd_test_server PRIVATE webserver_httpd_test_support webserver_httpd)
ziradizi_warnings(httpd_test_server)

# Real clients against the test server, each case in a sandbox of its own.
ziradizi_system_script(tests/system/httpd_cli.sh TIMEOUT 120)
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/limits_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
