# Load on the single-instance lock (fifty installations started at once)
# and on the remote status server (status_load_client: 200 clients for
# 10 s beside 50 that send a byte a second), each case in a sandbox of its
# own (tests/system/load_cli.sh).
add_executable(status_load_client tests/status_load_client.cpp)
target_link_libraries(status_load_client PRIVATE status_test_client Threads::Threads)
target_include_directories(status_load_client PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(status_load_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
ziradizi_warnings(status_load_client)

ziradizi_system_script(tests/system/load_cli.sh TIMEOUT 180)
