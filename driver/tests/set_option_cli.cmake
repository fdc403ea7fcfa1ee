# The values that "--set-option" gives an installation, by the real
# executable in the sandbox over the script-package fixture update source,
# in English, German and Japanese, one sandbox per case.
ziradizi_system_script(tests/system/set_option_cli.sh TIMEOUT 120)
