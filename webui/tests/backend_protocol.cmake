# The answer documents and the shared request readers.
ziradizi_unit_test(webui_backend_protocol_tests
  SOURCES tests/backend_protocol_test.cpp
  USES webui)
