# The scratch rpm and dpkg databases and stand-ins of these tests
# (tests/source_sys_test_support.h), shared with the directory source's.
ziradizi_test_support(source_sys_test_support
  SOURCES tests/source_sys_test_support.cpp
  USES sources GTest::gtest
  DEFINITIONS ZIRADIZI_RPM_FIXTURES_DIR="${ZIRADIZI_RPM_FIXTURES_DIR}")

# The sources of installed packages against scratch rpm and dpkg databases
# and tool stand-ins. The rpm database is filled with the .rpm fixtures of
# the packages tests (CTest fixture packages_rpm_fixtures).
#
# The brief and full reads report a progress step, which reaches the shared
# status record (fixed segment key and lock file): those tests run only
# inside the sandbox, in one sandbox.
ziradizi_test_program(source_sys_tests
  SOURCES tests/source_sys_test.cpp
  USES source_sys_test_support sources)
target_compile_definitions(source_sys_tests PRIVATE
  ZIRADIZI_RPM_FIXTURES_DIR="${ZIRADIZI_RPM_FIXTURES_DIR}")
ziradizi_unit_cases(source_sys_tests FIXTURES packages_rpm_fixtures)

ziradizi_test_program(source_sys_sandbox_tests
  SOURCES tests/source_sys_sandbox_test.cpp
  USES source_sys_test_support sources)
target_compile_definitions(source_sys_sandbox_tests PRIVATE
  ZIRADIZI_RPM_FIXTURES_DIR="${ZIRADIZI_RPM_FIXTURES_DIR}")
ziradizi_system_test(source_sys_sandbox COMMAND $<TARGET_FILE:source_sys_sandbox_tests>)
set_tests_properties(source_sys_sandbox PROPERTIES FIXTURES_REQUIRED packages_rpm_fixtures)
add_dependencies(source_sys_tests source_sys_sandbox_tests)
