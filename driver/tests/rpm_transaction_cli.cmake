# The librpm transaction of the command-line installation on a simulated RPM
# system by the real executable in the sandbox, over the RPM update source
# that tests/system/make_rpm_source.sh builds inside each case's sandbox
# (with tests/tools/rpm_headers), one sandbox per case: the transaction, and
# a cancel while it runs.
foreach(case transaction cancel)
  ziradizi_system_test(rpm_transaction_cli.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/rpm_transaction_cli.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()
