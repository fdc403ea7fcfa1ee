# The readers of the package tools' plans side by side: the lines of
# "apt-get --just-print" and zypper's install summary, fed the same
# removals.
ziradizi_unit_test(tool_plan_tests
  SOURCES tests/tool_plan_test.cpp
  USES package_tools)
