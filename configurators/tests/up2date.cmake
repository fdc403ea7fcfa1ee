# The up2date configurator and installer and the Red Hat network check. The
# pure parts (the release test, command lines, source lines and the sources
# file's block) run anywhere; the rest touches the fixed paths
# (/etc/sysconfig/rhn, /tmp/ziradizi_up2date_configure.py) and runs the
# project's up2date-nox stand-in and the configuration script under
# /usr/bin/python3 with the fake client module, one sandbox per case.
ziradizi_unit_test(up2date_tests
  SOURCES tests/up2date_test.cpp ${PROJECT_SOURCE_DIR}/core/tests/test_support.cpp
  USES configurators)
