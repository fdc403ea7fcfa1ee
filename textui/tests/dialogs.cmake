# The console primitives, the simple dialogs and the pages over consoles of
# string streams and small models.
ziradizi_unit_test(textui_dialogs_tests
  SOURCES tests/primitives_test.cpp tests/source_pages_test.cpp tests/hidden_read_test.cpp tests/small_pages_test.cpp tests/options_page_test.cpp
          tests/releases_page_test.cpp tests/components_page_test.cpp
  USES textui)

# The flow over a copy of the script-package source with a scripted dialog
# factory and a recording configurator: the scripts write below /opt, so it
# runs only in the sandbox (in English, as the texts it expects).
ziradizi_test_program(textui_flow_sandbox_tests
  SOURCES tests/flow_sandbox_test.cpp
  USES textui)
target_compile_definitions(textui_flow_sandbox_tests PRIVATE
  ZIRADIZI_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/script-source"
  ZIRADIZI_NEXT_BUILD="$<TARGET_FILE:zedeviduv_ozozirovi_next>")
add_dependencies(textui_flow_sandbox_tests zedeviduv_ozozirovi_next)
ziradizi_system_test(textui_flow_sandbox
  COMMAND env -u LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE
          $<TARGET_FILE:textui_flow_sandbox_tests>
  TIMEOUT 300)
add_dependencies(textui_dialogs_tests textui_flow_sandbox_tests)

# The FreeBSD ports configurator's question on the wizard's console, over
# the FreeBSD stand-ins and the generated FreeBSD source (as the
# configurator's own sandbox tests run).
ziradizi_test_program(textui_ports_question_tests
  SOURCES tests/ports_question_sandbox_test.cpp
  USES download_test_support product_test_support textui)
target_compile_definitions(textui_ports_question_tests PRIVATE
  FREEBSD_STANDINS="${PROJECT_SOURCE_DIR}/tests/standins/freebsd/bin"
  FREEBSD_PORTS_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/freebsd-ports"
  FREEBSD_SOURCE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/fixtures/freebsd-source/make-source.sh"
  FREEBSD_GENERATED="${PROJECT_BINARY_DIR}/tests/generated"
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers"
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
ziradizi_system_test_cases(textui_ports_question_tests TIMEOUT 180)
# Compiled on their own, not with the rest of their program: their
# file-local helpers share names with those of its other files.
set_source_files_properties(tests/options_page_test.cpp tests/releases_page_test.cpp
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
