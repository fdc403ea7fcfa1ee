# Replies, templates and the callback wrapper; escaping and form values.
ziradizi_unit_test(webserver_pages_reply_tests
  SOURCES tests/reply_test.cpp tests/escape_test.cpp
  USES webserver_pages)
# Browser sessions, the guard's answers and the one-time secret.
ziradizi_unit_test(webserver_pages_session_tests
  SOURCES tests/session_test.cpp tests/one_time_secret_test.cpp
  USES webserver_pages)
# The slow-down of repeated login failures, the log of refused logins and
# the login device marks.
ziradizi_unit_test(webserver_pages_login_tests
  SOURCES tests/login_attempts_test.cpp tests/login_log_test.cpp tests/login_device_test.cpp
  USES webserver_pages)
# The password check through pam_wrapper's modules, in the sandbox (root,
# a user id without a password entry).
ziradizi_test_program(webserver_pages_password_tests
  SOURCES tests/password_check_test.cpp
  USES webserver_pages)
ziradizi_system_test(webserver_pages_password_check
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/password_check_test.sh
          $<TARGET_FILE:webserver_pages_password_tests>)
