# The walk of a path by the link rule, over links of another user's: they
# are chowned, so the cases run only in the sandbox.
ziradizi_test_program(core_safe_path_sandbox_tests
  SOURCES tests/safe_path_sandbox_test.cpp
  USES core)
ziradizi_system_test_cases(core_safe_path_sandbox_tests TIMEOUT 60)
# Building the unit tests also builds what the system tests run.
add_dependencies(core_tests core_safe_path_sandbox_tests)
