# The progress feed's JSON texts and the pages of the running installation,
# the preferences, the log and the product icons.
ziradizi_unit_test(webui_progress_unit_tests
  SOURCES tests/json_text_test.cpp tests/progress_feed_test.cpp tests/progress_pages_test.cpp
  USES webui_frontend)
target_compile_definitions(webui_progress_unit_tests PRIVATE
  WEBUI_ANSWERS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/answers")
