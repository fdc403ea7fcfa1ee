# What the installers take from a build the loader read: the bootstrap
# actions and the micro-update step (the manager's walk).
ziradizi_unit_test(installers_loaded_build_tests
  SOURCES tests/loaded_build_test.cpp
  USES loader_test_support micro_updates installers loader)
