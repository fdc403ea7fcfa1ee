# The page commands of the real executable in the sandbox through the test
# client, over the script-package fixture source, one sandbox per case.
ziradizi_system_script(tests/system/pages_cli.sh TIMEOUT 180)
# The configurator restored before each drop, over the real APT.
ziradizi_system_script(tests/system/pages_apt_cli.sh TIMEOUT 180)
