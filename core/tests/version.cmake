# Version: unit tests, and the check of its order against rpm's own.
ziradizi_unit_test(core_version_tests
  SOURCES tests/version_test.cpp tests/version_alloc_test.cpp tests/counting_allocator.cpp
  USES core)

# The oracle runs version_oracle_probe from a Python script that imports the
# rpm module (Debian's python3-rpm, which lives in the system interpreter,
# not necessarily in the first python3 on PATH). Without such an interpreter
# the test is still registered and reports itself as skipped.
add_executable(version_oracle_probe tests/version_oracle_probe.cpp)
target_link_libraries(version_oracle_probe PRIVATE core)
ziradizi_warnings(version_oracle_probe)
add_dependencies(core_version_tests version_oracle_probe)

set(ZIRADIZI_RPM_PYTHON "")
find_program(ZIRADIZI_PATH_PYTHON3 NAMES python3)
foreach(candidate /usr/bin/python3 ${ZIRADIZI_PATH_PYTHON3})
  if(NOT ZIRADIZI_RPM_PYTHON AND EXISTS "${candidate}")
    execute_process(COMMAND "${candidate}" -c "import rpm"
      RESULT_VARIABLE import_result OUTPUT_QUIET ERROR_QUIET)
    if(import_result EQUAL 0)
      set(ZIRADIZI_RPM_PYTHON "${candidate}")
    endif()
  endif()
endforeach()

if(ZIRADIZI_RPM_PYTHON)
  add_test(NAME version_rpm_oracle
    COMMAND "${ZIRADIZI_RPM_PYTHON}" ${CMAKE_CURRENT_SOURCE_DIR}/tests/version_oracle.py
            $<TARGET_FILE:version_oracle_probe>)
else()
  message(STATUS "No Python interpreter can import rpm: version_rpm_oracle will be skipped")
  add_test(NAME version_rpm_oracle
    COMMAND sh -c "echo 'skipped: no Python interpreter with the rpm module (python3-rpm)'; exit 77")
endif()
set_tests_properties(version_rpm_oracle PROPERTIES LABELS unit SKIP_RETURN_CODE 77 TIMEOUT 300)
