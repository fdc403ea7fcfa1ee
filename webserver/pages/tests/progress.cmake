# The progress feed's JSON texts and the pages of the running installation,
# the preferences, the log and the product icons.
ziradizi_unit_test(webui_progress_unit_tests
  SOURCES tests/json_text_test.cpp tests/progress_feed_test.cpp tests/progress_pages_test.cpp
  USES webserver_pages)
target_compile_definitions(webui_progress_unit_tests PRIVATE
  WEBUI_ANSWERS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/answers")

# HTTP level: the probe and the fake back end in a sandbox of their own per
# group, a raw client.
foreach(group FeedTest ProgressPageTest CancelClearTest PreferencesTest LogTest IconTest)
  ziradizi_system_test(webui_progress_http.${group}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/progress_http_test.py
            $<TARGET_FILE:webserver_pages_probe> ${group}
    TIMEOUT 180)
endforeach()
