# The XML reading layer over TinyXML.
ziradizi_unit_test(tinybind_tests
  SOURCES tests/tinybind_test.cpp tests/test_support.cpp
  USES core)

# The guarded parse: its limits and its depth scan against TinyXML's parser.
ziradizi_unit_test(tinybind_guard_tests
  SOURCES tests/tinybind_guard_test.cpp tests/test_support.cpp
  USES core)
