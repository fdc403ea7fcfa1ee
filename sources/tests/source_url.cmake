# Source locations, the process-wide proxy and http_error.
ziradizi_unit_test(source_url_tests
  SOURCES tests/source_url_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES sources)
