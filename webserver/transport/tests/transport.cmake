# The transport in-process over scratch socket paths, with the project's
# test clients (tests/tools/webui_send, tests/tools/webui_client.py).
ziradizi_unit_test(webui_transport_tests
  SOURCES tests/transport_test.cpp tests/frame_reader_test.cpp
  USES webui_transport)
add_dependencies(webui_transport_tests webui_send)
target_compile_definitions(webui_transport_tests PRIVATE
  WEBUI_SEND="$<TARGET_FILE:webui_send>"
  WEBUI_CLIENT="${PROJECT_SOURCE_DIR}/tests/tools/webui_client.py")
