# The micro-update manager's walk and the installation of patches, over a
# component tree built in code and descriptions of a temporary source.
ziradizi_unit_test(updates_micro_update_walk_tests
  SOURCES tests/micro_update_walk_test.cpp
  USES micro_updates core)
