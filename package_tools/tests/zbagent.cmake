# The container agent: the scripted agent (zbagent_test_support, which the
# stand-in agent of the system tests links too), the packet gate over real
# pipes, the packet layer, the client, the install request, the installer
# and the configurator through the client's internal constructor.
add_library(zbagent_test_support STATIC tests/scripted_agent.cpp)
target_include_directories(zbagent_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zbagent_test_support PUBLIC core Threads::Threads)
ziradizi_warnings(zbagent_test_support)

ziradizi_unit_test(zbagent_tests SANDBOX
  SOURCES tests/zbagent_gate_test.cpp tests/zbagent_client_test.cpp
  USES package_tools zbagent_test_support)

# The installer's cases read the run's progress record, which lives in the
# system's shared memory under one fixed key: each runs in a sandbox of its
# own, where no other test's run moves the record's steps under it.
ziradizi_test_program(zbagent_install_tests
  SOURCES tests/zbagent_install_test.cpp
  USES package_tools zbagent_test_support)
ziradizi_system_test_cases(zbagent_install_tests TIMEOUT 120)
add_dependencies(zbagent_tests zbagent_install_tests)
