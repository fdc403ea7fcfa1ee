# The loading and the resolver's requests over a generated universe of a few
# thousand packages, compared byte for byte with their recorded results and
# level-0 to level-2 log lines (fixtures/recorded-logs). Recording again:
#   resolver_recorded_logs --record packages/tests/fixtures/recorded-logs
add_executable(resolver_recorded_logs ${CMAKE_CURRENT_LIST_DIR}/resolver_recorded_logs.cpp)
find_package(ZLIB REQUIRED)
target_link_libraries(resolver_recorded_logs PRIVATE resolver_test_harness ZLIB::ZLIB)
ziradizi_warnings(resolver_recorded_logs)
ziradizi_test_code(resolver_recorded_logs)
add_test(NAME resolver_recorded_logs
         COMMAND resolver_recorded_logs ${CMAKE_CURRENT_LIST_DIR}/fixtures/recorded-logs)
set_tests_properties(resolver_recorded_logs PROPERTIES LABELS unit TIMEOUT 120)
