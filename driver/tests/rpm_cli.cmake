# The command-line installation on a simulated RPM system by the real
# executable in the sandbox, over the RPM update source that
# tests/system/make_rpm_source.sh builds inside each case's sandbox (with
# tests/tools/rpm_headers), one sandbox per case.
ziradizi_system_script(tests/system/rpm_cli.sh TIMEOUT 120)
