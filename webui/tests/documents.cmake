# The releases, preferences, components and parameters documents and their
# request readers; the goldens of the documents over the fixture sources.
ziradizi_unit_test(webui_documents_tests
  SOURCES tests/releases_document_test.cpp tests/components_document_test.cpp
  USES webui)
# The icon command over the loopback scripted HTTP server.
ziradizi_unit_test(webui_product_icon_tests
  SOURCES tests/product_icon_test.cpp
  USES download_test_support webui)
target_compile_definitions(webui_product_icon_tests PRIVATE
  ZIRADIZI_SOURCES_TEST_SERVERS="${PROJECT_SOURCE_DIR}/sources/tests/servers")
# The goldens of the releases, components and parameters documents.
ziradizi_unit_test(webui_golden_documents_tests
  SOURCES tests/golden_documents_test.cpp
  USES webui)
target_compile_definitions(webui_golden_documents_tests PRIVATE
  ZIRADIZI_WEBUI_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  ZIRADIZI_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/script-source"
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
# The page commands through the command loop in the test process.
ziradizi_unit_test(webui_page_commands_tests SANDBOX
  SOURCES tests/page_commands_test.cpp
  USES webui_backend_harness webui)
target_compile_definitions(webui_page_commands_tests PRIVATE
  ZIRADIZI_WEBUI_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
  ZIRADIZI_FIXTURE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source/"
  ZIRADIZI_SCRIPT_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/script-source")
