# The component commands of the real executable in the sandbox, over the
# script-package fixture update source, one sandbox per case.
ziradizi_system_script(tests/system/components_cli.sh TIMEOUT 120)
