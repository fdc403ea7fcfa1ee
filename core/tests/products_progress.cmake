ziradizi_unit_test(products_progress_tests
  SOURCES tests/products_progress_test.cpp
  USES core)
