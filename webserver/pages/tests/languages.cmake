# The web pages in translated languages: the real program and headless
# Chromium in a sandbox, one session switched to two languages in turn
# (tests/browser/test_languages.py); labels "system" and "browser".
# Screenshots go to the build tree's test-artifacts/webui/.
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/browser/browser.py)
  foreach(pair ItalianGermanTest RussianChineseTest)
    ziradizi_system_test(webui_browser.languages.${pair}
      COMMAND env WEBUI_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/webui
              ZIRADIZI_BUILD=${PROJECT_BINARY_DIR} ZIRADIZI_SOURCE=${PROJECT_SOURCE_DIR}
              /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/browser/test_languages.py ${pair}
      TIMEOUT 180)
    set_tests_properties(webui_browser.languages.${pair} PROPERTIES LABELS "system;browser")
  endforeach()
endif()
