# The directory source over copies of the .rpm fixtures of the packages
# tests (CTest fixture packages_rpm_fixtures), rpm -qp itself the oracle.
# Its reads report progress steps on the shared status record (fixed
# segment key and lock file): every case runs in a sandbox of its own.
ziradizi_test_program(source_directory_tests
  SOURCES tests/source_directory_test.cpp
  USES source_sys_test_support sources)
target_compile_definitions(source_directory_tests PRIVATE
  ZIRADIZI_RPM_FIXTURES_DIR="${ZIRADIZI_RPM_FIXTURES_DIR}")
ziradizi_system_test_cases(source_directory_tests TIMEOUT 180 FIXTURES packages_rpm_fixtures)
