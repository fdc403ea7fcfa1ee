# The RPM installer's resolution over a small repository and component
# tree: bootstrapper packages first, the thirdparty retyping, the
# "disable-major-updates" shortcut, the disk space and the resolver's error
# with its dependency report and error-report lines.
ziradizi_unit_test(installers_install_rpm_tests SANDBOX
  SOURCES tests/install_rpm_test.cpp
  USES installers resolver_test_harness)
