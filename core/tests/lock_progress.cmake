# The lock file, the shared status segment and cancellation.
#
# The cancellation state is process-wide but touches no fixed path: a unit
# test. The lock file and the segment key are fixed, so those tests run only
# inside the sandbox (private /tmp and IPC namespace), one sandbox each.
ziradizi_unit_test(progress_cancel_tests
  SOURCES tests/progress_cancel_test.cpp
  USES core)

# How a process of another user reads a slot's holder from the kernel's lock
# table: text only.
ziradizi_unit_test(lock_table_tests
  SOURCES tests/lock_table_test.cpp
  USES core)

ziradizi_test_program(lock_sandbox_tests
  SOURCES tests/lock_sandbox_test.cpp
  USES core)
ziradizi_system_test(lock_sandbox COMMAND $<TARGET_FILE:lock_sandbox_tests>)

ziradizi_test_program(progress_sandbox_tests
  SOURCES tests/progress_sandbox_test.cpp
  USES core)
ziradizi_system_test(progress_sandbox COMMAND $<TARGET_FILE:progress_sandbox_tests>)

# Building the unit tests also builds what the system tests run.
add_dependencies(progress_cancel_tests lock_sandbox_tests progress_sandbox_tests)
