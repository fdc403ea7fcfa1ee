# The command line's mistakes in German and Japanese: the real executable in
# the sandbox over the script-package fixture update source, one sandbox per
# language.
ziradizi_system_script(tests/system/languages_cli.sh TIMEOUT 180)
