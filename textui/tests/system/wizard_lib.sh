# Helpers of the console wizard's system cases, sourced after
# driver/tests/system/startup_lib.sh.

# wizard_machine: the machine of a case: a host name that resolves and the
# export target of the script fixture.
wizard_machine() {
    hostname zz-test
    echo "127.0.0.1 zz-test" >>/etc/hosts
    mkdir -p /usr/local/zf/etc
}

# serve_source: /tmp/source over HTTP; FILES_PORT is the server's port.
serve_source() {
    start_server files python3 "$SOURCE/driver/tests/system/fixture_server.py" /tmp/source \
        /tmp/requests.log
    FILES_PORT=$PORT
}
