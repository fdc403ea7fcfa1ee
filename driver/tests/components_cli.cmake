# The component commands of the real executable in the sandbox, over the
# script-package fixture update source, one sandbox per case.
foreach(case components options xml installation_types everything closure typical nothing
             bad_input install no_major_updates http releases)
  ziradizi_system_test(components_cli.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/components_cli.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()
