# The checks before the command-line installation on a simulated RPM system
# (held packages, a downgrade, the free disk space), the system packages
# alone and the package files over HTTP, under a directory name that needs
# quoting and without a file, by the real executable in the sandbox over the
# RPM update source that tests/system/make_rpm_source.sh builds inside each
# case's sandbox, one sandbox per case.
foreach(case hold downgrade disk_space system_only http quoted_path size0)
  ziradizi_system_test(rpm_checks_cli.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/rpm_checks_cli.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()
