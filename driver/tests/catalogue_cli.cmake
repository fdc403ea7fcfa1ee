# The catalogue commands of the real executable in the sandbox, over the
# fixture update source, one sandbox per case.
ziradizi_system_script(tests/system/catalogue_cli.sh TIMEOUT 120)
