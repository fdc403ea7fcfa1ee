# Reading the "action" elements and running an action list.
ziradizi_unit_test(components_bootstrapper_tests
  SOURCES tests/bootstrapper_actions_test.cpp
  USES components core)
