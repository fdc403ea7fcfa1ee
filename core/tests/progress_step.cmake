# The step reaches the shared status record (fixed segment key and lock
# file), so the test runs only inside the sandbox.
ziradizi_test_program(installers_progress_step_sandbox_tests
  SOURCES tests/progress_step_sandbox_test.cpp
  USES core)
ziradizi_system_test(installers_progress_step_sandbox
  COMMAND $<TARGET_FILE:installers_progress_step_sandbox_tests>)
