# The checks before the command-line installation on a simulated RPM system
# (held packages, a downgrade, the free disk space), the system packages
# alone and the package files over HTTP, under a directory name that needs
# quoting and without a file, and a package name that looks like an rpm
# option, by the real executable in the sandbox over the RPM update source
# that tests/system/make_rpm_source.sh builds inside each case's sandbox,
# one sandbox per case.
ziradizi_system_script(tests/system/rpm_checks_cli.sh TIMEOUT 120)
