# The package model: intern pool, MD5 record, package base, factory and
# package element, the repository as a system-package lookup.
ziradizi_unit_test(packages_tests
  SOURCES tests/intern_test.cpp tests/md5rep_test.cpp tests/package_test.cpp
          tests/package_factory_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES packages)
