# The FreeBSD ports installer. The INDEX loader runs anywhere over inline
# INDEX texts.
ziradizi_unit_test(install_pkg_tests
  SOURCES tests/install_pkg_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators)
