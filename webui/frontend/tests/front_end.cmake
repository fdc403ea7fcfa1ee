# The front end holds the fixed web port on every address, so
# its cases run in the sandbox's own network namespace, one sandbox each.
ziradizi_test_program(webui_frontend_sandbox_tests
  SOURCES tests/front_end_sandbox_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES webui_frontend)
ziradizi_system_test_cases(webui_frontend_sandbox_tests)
