# The fault table: the real executable in the sandbox, one fault injected
# per row (tests/system/faults_cli.sh), over the RPM update source that
# make_rpm_source.sh generates with its "hooks" variant and over the
# script-package fixture. The rows are registered from the table itself,
# one case each; the RPM source is generated once per test run, by the
# case faults_cli.rpm_source, which every row requires.

# The installer for the rows that break transfers: the product's entry with
# a 200 ms pause between the transfers of one file and a stall time of 1 s.
add_executable(faults_installer tests/faults_installer.cpp)
target_link_libraries(faults_installer PRIVATE driver)
set_target_properties(faults_installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
ziradizi_warnings(faults_installer)

set(faults_script ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/faults_cli.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${faults_script})

ziradizi_system_test(faults_cli.rpm_source
  COMMAND ${faults_script} rpm_source ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
  TIMEOUT 300)
set_tests_properties(faults_cli.rpm_source PROPERTIES FIXTURES_SETUP faults_rpm_source)

file(STRINGS ${faults_script} faults_rows REGEX "^row ")
foreach(line ${faults_rows})
  string(REGEX REPLACE "^row +([^ ]+) +([^ ]+) +([^ ]+) .*" "\\1.\\2.\\3" row "${line}")
  # The APT rows set APT up and install through apt-get and dpkg twice.
  set(timeout 180)
  if(row MATCHES "\\.apt$")
    set(timeout 300)
  endif()
  ziradizi_system_test(faults_cli.${row}
    COMMAND ${faults_script} ${row} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT ${timeout})
  set_tests_properties(faults_cli.${row} PROPERTIES FIXTURES_REQUIRED faults_rpm_source)
  # The zypper, yum and up2date rows install from the tool source
  # (driver/tests/tools_cli.cmake).
  if(row MATCHES "\\.(zypper|yum|up2date)$")
    set_property(TEST faults_cli.${row} APPEND PROPERTY FIXTURES_REQUIRED tool_source)
  endif()
  # The yum road installs from the RPM source's "extra" variant
  # (driver/tests/additional_sources_cli.cmake).
  if(row MATCHES "\\.repodata$")
    set_property(TEST faults_cli.${row} APPEND PROPERTY FIXTURES_REQUIRED extra_rpm_source)
  endif()
endforeach()
