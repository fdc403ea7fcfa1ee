# File operations and string utilities.
ziradizi_unit_test(core_tests
  SOURCES tests/fileops_test.cpp tests/utils_test.cpp
  USES core)

# What needs the sandbox: read-only and full file systems made with mounts,
# directories given to other users, and the home directory from an edited
# password database. These programs
# refuse to run outside the sandbox and are registered only as system tests.
ziradizi_test_program(core_sandbox_tests
  SOURCES tests/fileops_sandbox_test.cpp
  USES core)
ziradizi_system_test(core_fileops_sandbox COMMAND $<TARGET_FILE:core_sandbox_tests>)

add_executable(home_dir_probe tests/home_dir_probe.cpp)
target_link_libraries(home_dir_probe PRIVATE core)
ziradizi_warnings(home_dir_probe)
ziradizi_system_test(core_home_dir
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/home_dir_test.sh $<TARGET_FILE:home_dir_probe>)

# Building the unit tests also builds what the system tests run.
add_dependencies(core_tests core_sandbox_tests home_dir_probe)
