# Version files of the standard products, read below a scratch root.
ziradizi_unit_test(source_sys_std_tests
  SOURCES tests/source_sys_std_test.cpp
  USES sources)
