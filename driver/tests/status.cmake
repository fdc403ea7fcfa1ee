# The remote status server, the status report and the additional-source
# reports.
#
# Pure logic (the alarm schedule, the cookie comparison, the progress
# element, the source reports) runs anywhere. Everything that touches the
# fixed lock file, segment key or port runs in the sandbox, one sandbox per
# case.
ziradizi_unit_test(status_unit_tests
  SOURCES tests/status_unit_test.cpp tests/status_source_reports_test.cpp
  USES driver)

# status_sandbox_cases(<executable> <Suite.Case>...): each case in a sandbox of
# its own, in English and in UTC as the product's tests expect. A case added
# to one of the test files below must be added to its list here.
function(status_sandbox_cases executable)
  foreach(test_case ${ARGN})
    ziradizi_system_test(${executable}.${test_case}
      COMMAND env -u LANG -u LC_ALL -u LC_MESSAGES -u LANGUAGE TZ=UTC
              $<TARGET_FILE:${executable}> --gtest_filter=${test_case})
  endforeach()
endfunction()

ziradizi_test_program(status_sandbox_tests
  SOURCES tests/status_sandbox_test.cpp
  USES driver)
status_sandbox_cases(status_sandbox_tests
  StatusRecordTest.AnswersCheckTheCookie
  StatusRecordTest.WithoutCookieEveryWellFormedRequestIsAnswered
  StatusRecordTest.FailedRunIsAnsweredAndStopsTheServer
  StatusRecordTest.OnlyAFinishedRunStopsTheServer
  StatusRecordTest.ReportOfAFreshMachineCreatesTheSegment
  StatusRecordTest.ReportOfAFailedAndOfAFinishedRun
  StatusRecordTest.ReportStaysSilentAboutStageZero
  StatusRecordTest.ReportAsXmlHasTheProgressElementInEveryStage
  StatusRecordTest.ReportOfAFinishedRunSignalsNoOneForASlotHolderWithoutProcessId)

ziradizi_test_program(status_daemon_tests
  SOURCES tests/status_daemon_test.cpp
  USES driver status_test_client)
target_compile_definitions(status_daemon_tests PRIVATE
  STATUS_SERVER_START="$<TARGET_FILE:status_server_start>"
  STATUS_FIXTURE="$<TARGET_FILE:status_fixture>"
  ZIRADIZI_BINARY="$<TARGET_FILE:zedeviduv_ozozirovi>")
add_dependencies(status_daemon_tests status_server_start status_fixture locktool zedeviduv_ozozirovi)
status_sandbox_cases(status_daemon_tests
  StatusDaemon.CookieProtocolThenEndAfterTheFinishedRun
  StatusDaemon.CommandLineRunOfTheInstallerLeavesAServerThatReportsItsFailure
  StatusDaemon.CommandLineRunWithoutCookieAnswersUnchecked
  StatusDaemon.ExposureFollowsTheCookie
  StatusDaemon.SecondStartKeepsTheServerAndResetsTheRecord
  StatusDaemon.SigtermEndsTheServerAndRemovesTheSegment
  StatusDaemon.QueryOfAFinishedRunStopsTheServer
  StatusDaemon.IdleClientIsCutAfterFiveSecondsAndTheNextIsServed
  StatusDaemon.OversizeRequestIsCutAndAnsweredAsUnparsable
  StatusDaemon.ClientsThatResetDoNotEndTheServer
  StatusDaemon.RestartRightAfterAServerThatServedGetsThePortAgain)

# Building the unit tests also builds what the system tests run.
add_dependencies(status_unit_tests status_sandbox_tests status_daemon_tests)
