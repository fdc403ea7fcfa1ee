# The embedded HTTP server beside Debian's lighttpd, a timed script run by
# hand (best from an optimised build directory):
#   bench/httpd_bench.sh BUILD_DIR
# It runs the test server (webserver/httpd/tests) and this program, which holds
# idle client connections.
find_package(OpenSSL REQUIRED)
add_executable(httpd_idle_clients ${CMAKE_CURRENT_LIST_DIR}/httpd_idle_clients.cpp)
target_link_libraries(httpd_idle_clients PRIVATE OpenSSL::SSL OpenSSL::Crypto)
ziradizi_warnings(httpd_idle_clients)
