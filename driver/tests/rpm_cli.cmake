# The command-line installation on a simulated RPM system by the real
# executable in the sandbox, over the RPM update source that
# tests/system/make_rpm_source.sh builds inside each case's sandbox (with
# tests/tools/rpm_headers), one sandbox per case.
foreach(case success kernel order action_order cycle debug)
  ziradizi_system_test(rpm_cli.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/rpm_cli.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()
