# The container agent: the scripted agent (zbagent_test_support, which the
# stand-in agent of the system tests links too), the packet gate over real
# pipes, the packet layer, the client, the install request, the installer
# and the configurator through the client's internal constructor.
add_library(zbagent_test_support STATIC tests/scripted_agent.cpp)
target_include_directories(zbagent_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zbagent_test_support PUBLIC core Threads::Threads)
ziradizi_warnings(zbagent_test_support)

ziradizi_unit_test(zbagent_tests
  SOURCES tests/zbagent_gate_test.cpp tests/zbagent_client_test.cpp tests/zbagent_install_test.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators zbagent_test_support)
