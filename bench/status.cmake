# Round trips with the remote status server over loopback (a timed CLI, not
# a test). It refuses to run outside the sandbox:
#   tests/sandbox/run-in-sandbox ./build/bench/status_roundtrip [COUNT]
add_executable(status_roundtrip status_roundtrip.cpp)
target_link_libraries(status_roundtrip PRIVATE driver status_test_client)
ziradizi_warnings(status_roundtrip)
