# Browser page tests: headless Chromium through Selenium WebDriver (Debian's
# chromium, chromium-driver and python3-selenium), each file in a sandbox of
# its own, labels "system" and "browser". Screenshots stay in the build tree's
# test-artifacts/webui/.
set(ZIRADIZI_WEBUI_ARTIFACTS ${PROJECT_BINARY_DIR}/test-artifacts/webui)

# ziradizi_browser_test(<name> <file> [ARGS...]): the unittest file <file> of
# tests/browser/ as the system test webui_browser.<name>, with ARGS before
# the unittest arguments. A file's tests share one browser (reset between
# them) and one sandbox, each test its own front end.
function(ziradizi_browser_test name file)
  ziradizi_system_test(webui_browser.${name}
    COMMAND env WEBUI_ARTIFACTS=${ZIRADIZI_WEBUI_ARTIFACTS}
            ZIRADIZI_BUILD=${PROJECT_BINARY_DIR} ZIRADIZI_SOURCE=${PROJECT_SOURCE_DIR}
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/browser/${file} ${ARGN}
    TIMEOUT 300)
  set_tests_properties(webui_browser.${name} PROPERTIES LABELS "system;browser")
endfunction()

ziradizi_browser_test(module test_browser_module.py)

# The progress and preferences pages over the probe and the fake back end.
ziradizi_browser_test(progress test_progress_browser.py $<TARGET_FILE:webserver_pages_probe>)

# End to end with the real program: scenario A (HTTP, password, a full
# installation), B (HTTPS, the secret link, a cancelled installation), C (a
# second browser's login while the first stands at the parameters page), D
# (the browser's Back and Continue after a finished installation), E and F
# (the parameters page: a box's settings, the secret fields), G (typed values
# kept over a failed installation, a kernel module chosen and installed).
foreach(scenario A B C D E F G)
  ziradizi_browser_test(scenario.${scenario} test_scenarios.py Scenario${scenario})
endforeach()
