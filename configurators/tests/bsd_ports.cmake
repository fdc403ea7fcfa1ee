# The BSD ports configurator. Everything touches fixed paths ("/etc/make.conf",
# "/usr/ports", "/var/db/pkg", "/tmp/ziradizi_last_*") and process-wide
# state (the template root, the index path, the environment), so each case
# runs alone in a sandbox of its own, with the FreeBSD stand-ins
# (tests/standins/freebsd/bin) first on PATH and the update source that
# tests/fixtures/freebsd-source/make-source.sh generates, served over
# loopback HTTP.
set(bsd_ports_definitions
  FREEBSD_STANDINS="${PROJECT_SOURCE_DIR}/tests/standins/freebsd/bin"
  FREEBSD_PORTS_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/freebsd-ports"
  FREEBSD_SOURCE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/fixtures/freebsd-source/make-source.sh"
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers"
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")

ziradizi_test_program(bsd_ports_sandbox_tests
  SOURCES tests/bsd_ports_sandbox_test.cpp
          ${PROJECT_SOURCE_DIR}/sources/product/tests/product_test_support.cpp
          ${PROJECT_SOURCE_DIR}/sources/tests/download_test_support.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators)
target_compile_definitions(bsd_ports_sandbox_tests PRIVATE ${bsd_ports_definitions})
ziradizi_system_test_cases(bsd_ports_sandbox_tests TIMEOUT 120)

ziradizi_test_program(bsd_ports_operations_tests
  SOURCES tests/bsd_ports_operations_test.cpp
          ${PROJECT_SOURCE_DIR}/sources/product/tests/product_test_support.cpp
          ${PROJECT_SOURCE_DIR}/sources/tests/download_test_support.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators)
target_compile_definitions(bsd_ports_operations_tests PRIVATE ${bsd_ports_definitions})
ziradizi_system_test_cases(bsd_ports_operations_tests TIMEOUT 120)

ziradizi_test_program(bsd_ports_files_tests
  SOURCES tests/bsd_ports_files_test.cpp
          ${PROJECT_SOURCE_DIR}/sources/product/tests/product_test_support.cpp
          ${PROJECT_SOURCE_DIR}/sources/tests/download_test_support.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators)
target_compile_definitions(bsd_ports_files_tests PRIVATE ${bsd_ports_definitions})
ziradizi_system_test_cases(bsd_ports_files_tests TIMEOUT 120)
