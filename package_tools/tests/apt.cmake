# The Debian APT configurator and the APT installer over a scratch APT
# directory and a scripted command runner: source lines, the sources files,
# apt-cache policy, look-ups, the plan, the installation commands and the
# error reports.
ziradizi_unit_test(apt_tests SANDBOX
  SOURCES tests/debian_apt_configurator_test.cpp tests/install_deb_test.cpp
  USES product_test_support package_tools)
target_compile_definitions(apt_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
