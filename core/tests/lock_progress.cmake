# The lock file, the shared status segment and cancellation.
#
# The cancellation state is process-wide but touches no fixed path: a unit
# test. The lock file and the segment key are fixed, so those tests run only
# inside the sandbox (private /tmp and IPC namespace), one sandbox each.
ziradizi_unit_test(progress_cancel_tests
  SOURCES tests/progress_cancel_test.cpp tests/test_support.cpp
  USES core)

add_executable(lock_sandbox_tests tests/lock_sandbox_test.cpp tests/test_support.cpp)
target_link_libraries(lock_sandbox_tests PRIVATE core GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
ziradizi_warnings(lock_sandbox_tests)
ziradizi_system_test(lock_sandbox COMMAND $<TARGET_FILE:lock_sandbox_tests>)

add_executable(progress_sandbox_tests tests/progress_sandbox_test.cpp tests/test_support.cpp)
target_link_libraries(progress_sandbox_tests PRIVATE core GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
ziradizi_warnings(progress_sandbox_tests)
ziradizi_system_test(progress_sandbox COMMAND $<TARGET_FILE:progress_sandbox_tests>)

# Building the unit tests also builds what the system tests run.
add_dependencies(progress_cancel_tests lock_sandbox_tests progress_sandbox_tests)
