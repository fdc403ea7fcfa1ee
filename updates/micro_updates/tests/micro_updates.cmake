# The micro-update library: the installed micro-updates file, the patch
# descriptions read into the manager's table, the patch ids. The manager's
# walk and the installation are tested in updates/tests/; the file-system
# work of the patches (owners, modes, mounts) in the sandbox, below.
ziradizi_unit_test(updates_micro_updates_tests
  SOURCES tests/mu_installed_db_test.cpp tests/patch_descriptions_test.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES updates_micro_updates core)
