# The install run and the install loop with an installer that records the
# groups it is given: the failures and what they leave, the grouping, the
# resolution retries and the repository after each group.
ziradizi_unit_test(installers_install_run_tests SANDBOX
  SOURCES tests/install_run_test.cpp
  USES installers resolver_test_harness)
