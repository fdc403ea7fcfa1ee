# The XML reading layer over TinyXML.
ziradizi_unit_test(tinybind_tests
  SOURCES tests/tinybind_test.cpp
  USES core)

# The guarded parse: its limits, its depth scan against TinyXML's parser, and
# a look through the source tree for any other parse call.
ziradizi_unit_test(tinybind_guard_tests
  SOURCES tests/tinybind_guard_test.cpp
  USES core)
target_compile_definitions(tinybind_guard_tests PRIVATE
  ZIRADIZI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
