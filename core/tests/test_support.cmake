# The helpers that every test program shares (core/tests/test_support.h):
# scratch directories, files, the log's text, descriptors. Each test
# program links them (ziradizi_test_program).
ziradizi_test_support(core_test_support
  SOURCES tests/test_support.cpp
  USES log)
