# The catalogue commands of the real executable in the sandbox, over the
# fixture update source, one sandbox per case.
foreach(case local http ftp proxy https xml build_description os_list no_catalogue default_source
             installed_dpkg)
  ziradizi_system_test(catalogue_cli.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/catalogue_cli.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()
