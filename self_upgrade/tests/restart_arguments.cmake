# The restart arguments of the wizard and the web interface, over a small
# catalogue.
ziradizi_unit_test(updates_restart_arguments_tests
  SOURCES tests/restart_arguments_test.cpp
  USES self_upgrade core)
