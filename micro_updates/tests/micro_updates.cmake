# The micro-update library: the installed micro-updates file, the patch
# descriptions read into the manager's table, the patch ids. The manager's
# walk and the installation are tested in micro_update_walk.cmake; the file-system
# work of the patches (owners, modes, mounts) in the sandbox, below.
ziradizi_unit_test(updates_micro_updates_tests
  SOURCES tests/mu_installed_db_test.cpp tests/patch_descriptions_test.cpp
  USES micro_updates core)

# The file items on the file system: owners, modes, links, read-only and
# full file systems. They chown and mount, so they run only in the sandbox.
ziradizi_test_program(updates_micro_updates_sandbox_tests
  SOURCES tests/mu_files_sandbox_test.cpp
  USES micro_updates core)
target_compile_definitions(updates_micro_updates_sandbox_tests PRIVATE
  ZIRADIZI_STANDINS="${PROJECT_SOURCE_DIR}/tests/standins")
ziradizi_system_test_cases(updates_micro_updates_sandbox_tests TIMEOUT 120)
# Building the unit tests also builds what the system tests run.
add_dependencies(updates_micro_updates_tests updates_micro_updates_sandbox_tests)
