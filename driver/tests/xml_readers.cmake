# Every reader of XML through the guarded parse: 256 levels read, 257
# refused with the reader's own parse-error report. The program runs in the
# sandbox, without the locale variables, so every report reads in English.
ziradizi_test_program(xml_readers_tests
  SOURCES tests/xml_readers_test.cpp
  USES driver)
target_compile_definitions(xml_readers_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
ziradizi_system_test(xml_readers_tests
  COMMAND env -u LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE TZ=UTC
          $<TARGET_FILE:xml_readers_tests>)
