# Micro-updates, self-upgrade and error reports of the real executable in the
# sandbox, over copies of the script-package fixture update source, one
# sandbox per case.
ziradizi_system_script(tests/system/updates_cli.sh TIMEOUT 120)
