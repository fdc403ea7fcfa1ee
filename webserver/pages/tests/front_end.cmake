# The front end holds the fixed web port on every address, so
# its cases run in the sandbox's own network namespace, one sandbox each.
ziradizi_test_program(webserver_pages_sandbox_tests
  SOURCES tests/front_end_sandbox_test.cpp
  USES webserver_pages)
ziradizi_system_test_cases(webserver_pages_sandbox_tests)

# The probe: the front end alone, for the HTTP-level and browser tests.
ziradizi_test_program(webserver_pages_probe
  SOURCES tests/frontend_probe.cpp
  USES webserver_pages)

# HTTP-level tests of the process, routing, sessions, login and guard: the
# probe and the fake back end in a sandbox of their own per group.
foreach(group ListeningTest HttpDetailsTest TlsTest SessionsAndLoginTest SecretLoginTest EmptySecretTest
              TakeOverTest GuardTest CurrentPageTest LanguageSwitchTest LoginThrottleTest LoginFloodTest
              ProvenBrowserTest LoginAddressFloodTest LongLanguageLogTest
              BusyServerTest BusyServerTlsTest SlowBodyTest)
  ziradizi_system_test(webserver_pages_http.${group}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_http_test.py
            $<TARGET_FILE:webserver_pages_probe> ${group}
    TIMEOUT 180)
endforeach()

# slowhttptest's slow-body mode against the front end for 60 s, the floods
# of one client's connections, of large bodies from four clients and of slow
# heads from 2,200 addresses (ZIRADIZI_FLOOD_SECONDS long, 30 s unless set),
# the administrator's logins while a visitor switches the language every
# 0.1 s, and four clients of one address switching it every 10 ms each
# (ZIRADIZI_LANGUAGE_FLOOD_SECONDS, 30 s unless set).
foreach(group SlowHttpTestBodyTest ConnectionFloodTest ConnectionFloodTlsTest LargeBodyFloodTest
              LargeBodyFloodV6Test HeadAddressFloodTest LanguageSwitchFloodTest LanguageSwitchFloodTlsTest
              LanguageLogFloodTest)
  ziradizi_system_test(webserver_pages_http.${group}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_http_test.py
            $<TARGET_FILE:webserver_pages_probe> ${group}
    TIMEOUT 240)
endforeach()

# Each flood's case bounds how long the administrator waits beside the
# flood, and runs ahead of the suite's other cases on the processors (its
# program raises its own priority), so that on two cores shared with seven
# other cases the bound still measures the server. Each group has its own
# sandbox and network namespace, with its own server on the fixed port: the
# groups share only the processors. A flood that keeps most of a processor
# busy by itself (the head flood, slowhttptest's, the connection flood over
# TLS) takes turns with the others that do, here and in
# driver/tests/load_cli.cmake: two of them at once on two cores measure each
# other. The other floods use less than half a processor and run beside
# anything.
set_tests_properties(webserver_pages_http.SlowHttpTestBodyTest webserver_pages_http.ConnectionFloodTlsTest
                     webserver_pages_http.HeadAddressFloodTest
  PROPERTIES RESOURCE_LOCK heavy_flood)

# The page driver over a real server and a scripted back end.
ziradizi_test_program(webserver_pages_page_driver_tests
  SOURCES tests/page_driver_sandbox_test.cpp
  USES webserver_pages)
ziradizi_system_test_cases(webserver_pages_page_driver_tests)

# The static resources and complete large replies.
ziradizi_system_test(webserver_pages_http.ResourcesTest
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/resources_http_test.py
          $<TARGET_FILE:webserver_pages_probe>
  TIMEOUT 180)
