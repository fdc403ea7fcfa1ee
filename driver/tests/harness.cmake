# The helpers of the system-test scripts (tests/system/startup_lib.sh): a
# failed check in a pipeline, a command substitution or in_order, a
# misspelt helper and an unknown case each fail their case
# (tests/system/harness_cases.sh holds the cases under test).
foreach(case broken_checks sound_checks unknown_case)
  ziradizi_system_test(harness_selftest.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/harness_selftest.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 60)
endforeach()
