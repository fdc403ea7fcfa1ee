# The web interface's login secret and certificate path.
ziradizi_unit_test(webui_backend_tests
  SOURCES tests/web_server_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES webui_backend)
