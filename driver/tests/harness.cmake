# The helpers of the system-test scripts (tests/system/startup_lib.sh): a
# failed check in a pipeline, a command substitution or in_order, a
# misspelt helper and an unknown case each fail their case
# (tests/system/harness_cases.sh holds the cases under test).
ziradizi_system_script(tests/system/harness_selftest.sh TIMEOUT 60)
