# The command-line installation with additional package sources (a yum
# repository served by the scripted HTTP server, with and without a login,
# and a directory of .rpm files) by the real executable in the sandbox, one
# sandbox per case, over the "extra" variant of the RPM update source. The
# case "source" generates that variant once per test run into the build
# tree (CTest fixture extra_rpm_source); every other case copies it.
ziradizi_system_script(tests/system/additional_sources_cli.sh TIMEOUT 180)
set_tests_properties(additional_sources_cli.source PROPERTIES FIXTURES_SETUP extra_rpm_source)
get_property(additional_sources_tests DIRECTORY PROPERTY TESTS)
foreach(test ${additional_sources_tests})
  if(test MATCHES "^additional_sources_cli\\." AND NOT test STREQUAL "additional_sources_cli.source")
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED extra_rpm_source)
  endif()
endforeach()
