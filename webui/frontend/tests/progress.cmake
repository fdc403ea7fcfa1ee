# The progress feed's JSON texts and the pages of the running installation.
ziradizi_unit_test(webui_progress_unit_tests
  SOURCES tests/json_text_test.cpp
  USES webui_frontend)
