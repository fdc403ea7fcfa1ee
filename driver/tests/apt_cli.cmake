# The command-line installation through the real apt-get, apt-cache, dpkg
# and debconf, over the APT update source that
# tests/system/make_apt_source.sh builds and fixture_server.py serves inside
# each case's sandbox, one sandbox per case: the successful runs and reports
# (apt_cli.sh) and the failures with the sources put back (apt_failures_cli.sh).
ziradizi_system_script(tests/system/apt_cli.sh TIMEOUT 240)
ziradizi_system_script(tests/system/apt_failures_cli.sh TIMEOUT 240)
