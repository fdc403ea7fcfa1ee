# The readers of the product and addon inf3 files.
ziradizi_unit_test(catalogue_inf3_tests
  SOURCES tests/inf3_product_test.cpp tests/inf3_addon_test.cpp
  USES catalogue)
