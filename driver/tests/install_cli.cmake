# The command-line installation of shell-script packages by the real
# executable in the sandbox, over the script-package fixture update source,
# one sandbox per case; "readme" runs the README's demo command line,
# "on_a_server" the program that `cmake --install` puts in place.
ziradizi_system_script(tests/system/install_cli.sh TIMEOUT 120)
