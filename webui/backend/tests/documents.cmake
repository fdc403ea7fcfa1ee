# The releases, preferences, components and parameters documents and their
# request readers; the goldens of the documents over the fixture sources.
ziradizi_unit_test(webui_documents_tests
  SOURCES tests/releases_document_test.cpp tests/components_document_test.cpp
          ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES webui_backend)
