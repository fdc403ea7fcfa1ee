# The FreeBSD ports installer. The INDEX loader runs anywhere over inline
# INDEX texts.
ziradizi_unit_test(install_pkg_tests
  SOURCES tests/install_pkg_test.cpp
  USES package_tools)

# resolveAll and install in the sandbox, one case each, over the fixture
# ports tree with the FreeBSD stand-ins first on PATH: the machine of the
# configurator's sandbox cases (bsd_ports_test_support.h, with the
# definitions of bsd_ports.cmake).
ziradizi_test_program(install_pkg_sandbox_tests
  SOURCES tests/install_pkg_sandbox_test.cpp
  USES download_test_support product_test_support package_tools)
target_compile_definitions(install_pkg_sandbox_tests PRIVATE ${bsd_ports_definitions})
ziradizi_system_test_cases(install_pkg_sandbox_tests TIMEOUT 180)
add_dependencies(install_pkg_tests install_pkg_sandbox_tests)
