# The download stage writes the shared status record (fixed segment key and
# lock file), so it runs only inside the sandbox.
ziradizi_test_program(download_stage_sandbox_tests
  SOURCES tests/download_stage_sandbox_test.cpp
  USES sources)
ziradizi_system_test(download_stage_sandbox
  COMMAND $<TARGET_FILE:download_stage_sandbox_tests>)
