# The component model: components, groups, radio groups, the manager's
# queries, the selection rules and the dependency closure, the package lists
# of the selection.
ziradizi_unit_test(component_model_tests SANDBOX
  SOURCES tests/component_model_test.cpp tests/component_manager_test.cpp
          tests/component_selection_test.cpp tests/component_status_test.cpp
          tests/component_packages_test.cpp
  USES components)
