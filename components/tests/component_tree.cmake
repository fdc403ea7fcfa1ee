# The component tree's data and its walk.
ziradizi_unit_test(component_tree_tests
  SOURCES tests/component_tree_test.cpp
  USES components)
