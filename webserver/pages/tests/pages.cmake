# The page renderers of the summary, product selection, component and
# parameter pages, fed with answer documents.
ziradizi_unit_test(webui_pages_tests
  SOURCES tests/component_tree_test.cpp tests/parameter_fields_test.cpp tests/summary_rows_test.cpp
          tests/product_selection_test.cpp
  USES webserver_pages)
target_compile_definitions(webui_pages_tests PRIVATE ZIRADIZI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# HTTP level: the probe and the fake back end with the pages_* answers, one
# sandbox per group.
if(TARGET webserver_pages_probe)
  foreach(group SummaryPageTest ProductSelectionPageTest ComponentPagesTest ComponentParamsPageTest
                FormTokenTest SelfUpgradeFormTest)
    ziradizi_system_test(webui_pages_http.${group}
      COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/pages_http_test.py
              $<TARGET_FILE:webserver_pages_probe> ${group}
      TIMEOUT 180)
  endforeach()
endif()

# Browser level: headless Chromium through the shared browser module, against
# the probe and the fake back end; labels "system" and "browser". All groups
# in one sandbox with one browser, reset between the tests. Screenshots go to
# the build tree's test-artifacts/webui/.
if(TARGET webserver_pages_probe AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/browser/browser.py)
  ziradizi_system_test(webui_pages_browser
    COMMAND env WEBUI_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/webui
            ZIRADIZI_BUILD=${PROJECT_BINARY_DIR}
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/pages_browser_test.py
            $<TARGET_FILE:webserver_pages_probe>
    TIMEOUT 300)
  set_tests_properties(webui_pages_browser PROPERTIES LABELS "system;browser")
endif()
