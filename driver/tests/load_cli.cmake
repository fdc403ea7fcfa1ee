# Load on the single-instance lock (fifty installations started at once)
# and on the remote status server (status_load_client: 200 clients for
# 10 s beside 50 that send a byte a second; status_flood_client: floods of
# idle, slow, filling, answering and costly connections and of whole
# requests beside a monitor, a burst, a monitor that sends late, a server
# short of descriptors), each case in a sandbox of its own
# (tests/system/load_cli.sh).
add_executable(status_load_client tests/status_load_client.cpp)
target_link_libraries(status_load_client PRIVATE status_test_client Threads::Threads)
target_include_directories(status_load_client PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(status_load_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
ziradizi_warnings(status_load_client)

add_executable(status_flood_client tests/status_flood_client.cpp)
target_link_libraries(status_flood_client PRIVATE status_test_client Threads::Threads)
target_include_directories(status_flood_client PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(status_flood_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
ziradizi_warnings(status_flood_client)

ziradizi_system_script(tests/system/load_cli.sh TIMEOUT 180)
# The load and flood cases bound how long the clients wait beside the load,
# and each runs ahead of the suite's other cases (run_ahead in the script).
# Each case has its own sandbox and network namespace, with its own server
# on its own port: the cases share only the processors. A case that keeps a
# processor busy by itself (the load, the tags floods, the whole-request
# and beyond-backlog floods) takes turns with the others that do, here and in
# webserver/pages/tests/front_end.cmake: two of them at once on two cores
# measure each other. So does the full table's late monitor, whose floor is
# the whole table: a server that loses the processor between closing a
# reader and taking the newcomer shows a free place. The other floods use
# less than half a processor and run beside anything.
set_tests_properties(load_cli.status_server load_cli.status_tags_flood
  load_cli.status_tags_full_speed_flood load_cli.status_whole_flood
  load_cli.status_beyond_backlog_flood load_cli.status_late_monitor_full_flood
  PROPERTIES RESOURCE_LOCK heavy_flood)
# The tags flood's monitor can miss its bound beside anything that keeps a
# processor busy: beside three busy loops on its two cores, 90 to 94 % of
# its requests were answered within half a second. It counts as eight of CTest's jobs,
# so that among the eight jobs that two cores run it runs alone; on more
# cores, with more jobs, it leaves the rest to the others.
set_tests_properties(load_cli.status_tags_flood PROPERTIES PROCESSORS 8)
