# Parameters: the kinds and their validators, the settings declarations.
ziradizi_unit_test(param_tests
  SOURCES tests/param_values_test.cpp tests/param_validators_test.cpp
          tests/param_settings_decl_test.cpp
  USES components)

# Loading, saving and export of the parameters. The settings file is read
# back through the options' own reader, so this program also links the
# driver.
ziradizi_unit_test(param_files_tests
  SOURCES tests/param_files_test.cpp
  USES driver components)
