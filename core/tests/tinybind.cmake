# The XML reading layer over TinyXML.
ziradizi_unit_test(tinybind_tests
  SOURCES tests/tinybind_test.cpp tests/test_support.cpp
  USES core)
