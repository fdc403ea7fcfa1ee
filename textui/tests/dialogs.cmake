# The console primitives, the simple dialogs and the pages over consoles of
# string streams and small models.
ziradizi_unit_test(textui_dialogs_tests
  SOURCES tests/primitives_test.cpp tests/source_pages_test.cpp tests/hidden_read_test.cpp tests/small_pages_test.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES textui)
