# The command-line installation of shell-script packages by the real
# executable in the sandbox, over the script-package fixture update source,
# one sandbox per case; "readme" runs the README's demo command line.
foreach(case readme script_content script_failure xml kernel disk_space)
  ziradizi_system_test(install_cli.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/install_cli.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()
