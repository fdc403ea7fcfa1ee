# The BSD ports configurator. Everything touches fixed paths ("/etc/make.conf",
# "/usr/ports", "/var/db/pkg", "/tmp/ziradizi_last_*") and process-wide
# state (the template root, the index path, the environment), so each case
# runs alone in a sandbox of its own, with the FreeBSD stand-ins
# (tests/standins/freebsd/bin) first on PATH and the update source that
# tests/fixtures/freebsd-source/make-source.sh generates, served over
# loopback HTTP. The generated source is made once per build tree in
# tests/generated and copied from there (bsd_ports_test_support.h).
set(bsd_ports_definitions
  FREEBSD_STANDINS="${PROJECT_SOURCE_DIR}/tests/standins/freebsd/bin"
  FREEBSD_PORTS_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/freebsd-ports"
  FREEBSD_SOURCE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/fixtures/freebsd-source/make-source.sh"
  FREEBSD_GENERATED="${PROJECT_BINARY_DIR}/tests/generated"
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers"
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")

# bsd_ports_sandbox_tests: construction, the ports tree, indexes, restore;
# bsd_ports_operations_tests: ports and packages; bsd_ports_files_tests:
# make.conf, the run mode, templates and whole configure runs.
foreach(area sandbox operations files)
  ziradizi_test_program(bsd_ports_${area}_tests
    SOURCES tests/bsd_ports_${area}_test.cpp
    USES download_test_support product_test_support package_tools)
  target_compile_definitions(bsd_ports_${area}_tests PRIVATE ${bsd_ports_definitions})
  ziradizi_system_test_cases(bsd_ports_${area}_tests TIMEOUT 180)
endforeach()
