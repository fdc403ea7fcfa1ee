# The dependency resolver: frame, black list, explanations and reports,
# choice among resolvers, adding and conflicts, installed-system checks. One
# program; every success of a resolution goes through the install-set
# checker (resolver_harness).
ziradizi_unit_test(resolver_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/resolver_frame_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/resolver_blacklist_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/resolver_choice_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/resolver_adding_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/resolver_system_test.cpp
  USES resolver_test_harness)
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/resolver_adding_test.cpp ${CMAKE_CURRENT_LIST_DIR}/resolver_choice_test.cpp ${CMAKE_CURRENT_LIST_DIR}/resolver_system_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
