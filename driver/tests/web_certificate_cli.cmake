# The web interface's default certificate through the executable, checked
# with the openssl tools, one sandbox per case.
ziradizi_system_script(tests/system/web_certificate_cli.sh TIMEOUT 180)
