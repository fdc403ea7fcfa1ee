# Browser page tests: headless Chromium through Selenium WebDriver (Debian's
# chromium, chromium-driver and python3-selenium), each file in a sandbox of
# its own, labels "system" and "browser". Screenshots stay in the build tree's
# test-artifacts/webui/.
set(ZIRADIZI_WEBUI_ARTIFACTS ${PROJECT_BINARY_DIR}/test-artifacts/webui)

# ziradizi_browser_test(<name> <file> [ARGS...]): the unittest file <file> of
# tests/browser/ as the system test webui_browser.<name>, with ARGS before
# the unittest arguments.
function(ziradizi_browser_test name file)
  ziradizi_system_test(webui_browser.${name}
    COMMAND env WEBUI_ARTIFACTS=${ZIRADIZI_WEBUI_ARTIFACTS}
            ZIRADIZI_BUILD=${PROJECT_BINARY_DIR} ZIRADIZI_SOURCE=${PROJECT_SOURCE_DIR}
            /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/browser/${file} ${ARGN}
    TIMEOUT 180)
  set_tests_properties(webui_browser.${name} PROPERTIES LABELS "system;browser")
endfunction()

ziradizi_browser_test(module test_browser_module.py)

# ziradizi_browser_cases(<prefix> <file> [ARGS...]): one browser test per test
# method of <file>, named <prefix>.<Class>.<method>, so that each stays well
# within its time bound. The methods are read from the file itself (a class
# line, then its "    def test_..." lines), so none is left out.
function(ziradizi_browser_cases prefix file)
  set(path ${CMAKE_CURRENT_SOURCE_DIR}/tests/browser/${file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(STRINGS ${path} lines REGEX "^(class [A-Za-z]+Test\\(|    def test_)")
  set(class "")
  foreach(line ${lines})
    if(line MATCHES "^class ([A-Za-z]+Test)\\(")
      set(class ${CMAKE_MATCH_1})
    elseif(line MATCHES "^    def (test_[A-Za-z0-9_]+)" AND class)
      ziradizi_browser_test(${prefix}.${class}.${CMAKE_MATCH_1} ${file} ${ARGN}
        ${class}.${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()

# The progress and preferences pages over the probe and the fake back end.
ziradizi_browser_cases(progress test_progress_browser.py $<TARGET_FILE:webui_frontend_probe>)

# End to end with the real program: scenario A (HTTP, password, a full
# installation) and B (HTTPS, the secret link, a cancelled installation).
foreach(scenario A B)
  ziradizi_browser_test(scenario.${scenario} test_scenarios.py Scenario${scenario})
endforeach()
