# The build description reader: sections, components, groups, installation
# types and the broken variants.
ziradizi_unit_test(catalogue_build_inf_tests
  SOURCES tests/build_inf_test.cpp
  USES catalogue)
