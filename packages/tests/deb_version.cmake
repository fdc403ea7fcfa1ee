# DebVersion: the Debian order, with its check against dpkg --compare-versions
# (skipped where dpkg is missing).
ziradizi_unit_test(packages_deb_version_tests
  SOURCES tests/deb_version_test.cpp
  USES packages)
