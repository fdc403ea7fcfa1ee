# OS detection, list splitting and regular expressions.
ziradizi_unit_test(core_opsys_tests
  SOURCES tests/opsys_test.cpp
  USES core)
target_compile_definitions(core_opsys_tests PRIVATE
  OS_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/os")

ziradizi_unit_test(core_split_regexp_tests
  SOURCES tests/split_test.cpp tests/regexp_test.cpp
  USES core)

# Detection on the machine itself reads /etc, so it runs only in the sandbox.
ziradizi_test_program(core_opsys_machine_tests
  SOURCES tests/opsys_machine_test.cpp
  USES core)
ziradizi_system_test(core_opsys_machine COMMAND $<TARGET_FILE:core_opsys_machine_tests>)
add_dependencies(core_opsys_tests core_opsys_machine_tests)
