# Source locations and http_error (the proxy is shown by the download tests).
ziradizi_unit_test(source_url_tests
  SOURCES tests/source_url_test.cpp
  USES sources)
