# The librpm transaction of the command-line installation on a simulated RPM
# system by the real executable in the sandbox, over the RPM update source
# that tests/system/make_rpm_source.sh builds inside each case's sandbox
# (with tests/tools/rpm_headers), one sandbox per case: the transaction, and
# a cancel while it runs.
ziradizi_system_script(tests/system/rpm_transaction_cli.sh TIMEOUT 120)
