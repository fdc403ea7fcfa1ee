# The login of a URL as every reader of one takes it (the masking, the
# refusal of a blank, an additional source's directory, APT, zypper, yum).
ziradizi_unit_test(url_login_tests
  SOURCES tests/url_login_test.cpp
  USES product_test_support package_tools)
target_compile_definitions(url_login_tests PRIVATE
  ZIRADIZI_FIXTURE_UPDATE_SOURCE="${PROJECT_SOURCE_DIR}/tests/fixtures/update-source")
