# The program speaking each translated language, one sandbox per language
# (the cases change /root/.ziradizirc and /usr/bin/mail and hold lock slot 0).
ziradizi_test_program(translations_sandbox_tests
  SOURCES tests/translations_sandbox_test.cpp
  USES translation_checker core)
target_compile_definitions(translations_sandbox_tests PRIVATE
  ZIRADIZI_BINARY="$<TARGET_FILE:zedeviduv_ozozirovi>"
  LOCKTOOL="$<TARGET_FILE:locktool>"
  MAIL_STANDIN="${PROJECT_SOURCE_DIR}/tests/standins/mail")
add_dependencies(translations_sandbox_tests locktool zedeviduv_ozozirovi)
ziradizi_system_test_cases(translations_sandbox_tests)
