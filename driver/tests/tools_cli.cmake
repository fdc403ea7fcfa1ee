# Whole runs of the real binary through the system's own package tools
# (tests/system/tools_cli.sh): one case per row of its table
# (tools_cli.<tool>.<outcome>) and one per case function, each in a sandbox
# of its own, over the tool source that the case tool_source generates
# once per test run into tests/tool-source of the build tree (every other
# case, and the package tools' sandbox cases, require it).
set(tools_script ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/tools_cli.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tools_script})

ziradizi_system_test(tool_source
  COMMAND ${tools_script} tool_source ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
  TIMEOUT 300)
set_tests_properties(tool_source PROPERTIES FIXTURES_SETUP tool_source)

file(STRINGS ${tools_script} tools_rows REGEX "^row +[a-z0-9]+ +[a-z0-9]+")
file(STRINGS ${tools_script} tools_cases REGEX "^case_[A-Za-z0-9_]+\\(\\)")
set(tools_tests)
foreach(line ${tools_rows})
  string(REGEX REPLACE "^row +([a-z0-9]+) +([a-z0-9]+).*" "\\1.\\2" row "${line}")
  list(APPEND tools_tests ${row})
endforeach()
foreach(line ${tools_cases})
  string(REGEX REPLACE "^case_([A-Za-z0-9_]+)\\(\\).*" "\\1" case "${line}")
  if(NOT case STREQUAL "tool_source")
    list(APPEND tools_tests ${case})
  endif()
endforeach()
foreach(test ${tools_tests})
  ziradizi_system_test(tools_cli.${test}
    COMMAND ${tools_script} ${test} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 240)
  # A case runs the real zypper, yum or rpm beside the installer: large
  # programs whose start-up (mapping and faulting in their libraries) slows
  # every other one down. All of them become ready together when the tool
  # source is made, and fourteen at once took ten times as long each as one
  # alone; two slots apiece keep CTest from starting more than half as many.
  set_tests_properties(tools_cli.${test} PROPERTIES FIXTURES_REQUIRED tool_source PROCESSORS 2)
endforeach()
