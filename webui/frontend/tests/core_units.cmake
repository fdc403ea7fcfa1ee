# Replies, templates and the callback wrapper; escaping and form values.
ziradizi_unit_test(webui_frontend_reply_tests
  SOURCES tests/reply_test.cpp tests/escape_test.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES webui_frontend)
