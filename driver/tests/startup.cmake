# The start-up's policies: handler table, proxy export, run-mode dispatch.
ziradizi_unit_test(startup_tests
  SOURCES tests/startup_test.cpp
  USES driver)

# The executable and the probe in the sandbox, one sandbox per case.
foreach(case bare_version version usage source_types sources query_status option_errors busy
             lock_is_directory log_file proxy_and_umask mail exit_paths placeholders xml_daemon
             launcher mirroring)
  ziradizi_system_test(startup_binary.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/startup_binary.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()

# The same start-up with the probe's test entries.
foreach(case lock_held success sigint sighup handlers timeout fresh_status xml_daemon launcher)
  ziradizi_system_test(startup_probe.${case}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/startup_probe.sh ${case}
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    TIMEOUT 120)
endforeach()
