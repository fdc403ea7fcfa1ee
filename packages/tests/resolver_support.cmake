# Independent checking of the resolver: the install-set checker and the
# seeded universe generator (resolver_test_support, also linked by the
# resolver benchmark), with their own self-test.
add_library(resolver_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/install_set_checker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/universe_generator.cpp)
target_include_directories(resolver_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(resolver_test_support PUBLIC packages)
ziradizi_warnings(resolver_test_support)

ziradizi_unit_test(install_set_checker_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/install_set_checker_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/universe_generator_test.cpp
  USES resolver_test_support)

# One resolution run as the installers run it, judged by the checker.
add_library(resolver_test_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/resolver_harness.cpp)
target_link_libraries(resolver_test_harness PUBLIC resolver_test_support packages)
ziradizi_warnings(resolver_test_harness)

# The resolver on generated universes: checked results, determinism, the
# limits. TIMEOUT, for all the cases together, is the guard against a
# resolution that never ends.
ziradizi_test_program(resolver_checked_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resolver_generated_test.cpp
  USES resolver_test_harness)
ziradizi_unit_cases(resolver_checked_tests TIMEOUT 600)

# The resolver on this machine's APT universe, through the benchmark's
# converter and the cache source of installed packages. It only reads
# ("apt-cache dumpavail", the dpkg status file).
ziradizi_test_program(resolver_real_universe_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resolver_real_universe_test.cpp
  USES resolver_test_harness bench_apt_universe sources)
ziradizi_unit_cases(resolver_real_universe_tests TIMEOUT 900)
