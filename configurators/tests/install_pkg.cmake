# The FreeBSD ports installer. The INDEX loader runs anywhere over inline
# INDEX texts.
ziradizi_unit_test(install_pkg_tests
  SOURCES tests/install_pkg_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators)

# resolveAll and install in the sandbox, one case each, over the fixture
# ports tree with the FreeBSD stand-ins first on PATH.
ziradizi_test_program(install_pkg_sandbox_tests
  SOURCES tests/install_pkg_sandbox_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators)
target_compile_definitions(install_pkg_sandbox_tests PRIVATE
  FBSD_STANDINS="${PROJECT_SOURCE_DIR}/tests/standins/freebsd"
  FBSD_PORTS_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/freebsd-ports")
add_dependencies(install_pkg_tests install_pkg_sandbox_tests)
