# The transport in-process over scratch socket paths, with the project's
# test clients (tests/tools/webui_send, tests/tools/webui_client.py).
ziradizi_unit_test(webserver_transport_tests
  SOURCES tests/transport_test.cpp tests/frame_reader_test.cpp
  USES webserver_transport)
add_dependencies(webserver_transport_tests webui_send)
target_compile_definitions(webserver_transport_tests PRIVATE
  WEBUI_SEND="$<TARGET_FILE:webui_send>"
  WEBUI_CLIENT="${PROJECT_SOURCE_DIR}/tests/tools/webui_client.py")
