# The web interface's login secret and certificate path.
ziradizi_unit_test(webui_certificate_tests
  SOURCES tests/certificate_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES webui_certificate components)
