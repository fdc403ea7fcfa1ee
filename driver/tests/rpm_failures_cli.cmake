# The failures of the command-line installation on a simulated RPM system
# (failing prep and post actions, an rpm command that fails, a test run that
# rpm refuses, a resolver failure) by the real executable in the sandbox,
# over the RPM update source that tests/system/make_rpm_source.sh builds
# inside each case's sandbox, one sandbox per case.
ziradizi_system_script(tests/system/rpm_failures_cli.sh TIMEOUT 120)
