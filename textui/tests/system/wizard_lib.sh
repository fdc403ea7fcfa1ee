# Helpers of the console wizard's system cases, sourced after
# driver/tests/system/startup_lib.sh.

# wizard_machine: the machine of a case: a host name that resolves (the
# directory the script fixture exports its parameters to is the
# installer's to make).
wizard_machine() {
    hostname zz-test
    echo "127.0.0.1 zz-test" >>/etc/hosts
}

# serve_source: /tmp/source over HTTP; FILES_PORT is the server's port.
serve_source() {
    start_server files "$TERM_PYTHON" "$SOURCE/driver/tests/system/fixture_server.py" /tmp/source \
        /tmp/requests.log
    FILES_PORT=$PORT
}

# The terminal driver (term.py) in the case's helper (see startup_lib.sh),
# one Python process for the hundreds of looks and keys of a case, with one
# tmux client for them all.
if [ -x /usr/bin/python3 ]; then TERM_PYTHON=/usr/bin/python3; else TERM_PYTHON=python3; fi
t() {
    case $1 in
        type) helper term type "${2:-}" || fail "typing $2" ;;
        key) shift; helper term key "$@" || fail "keys $*" ;;
        *) helper term "$@" || fail "term.py $*" ;;
    esac
}

# To the releases page from the welcome page (the proxy page only for a
# network source).
to_releases() {
    t wait '^Welcome to the Holvantis Installation and Upgrade Wizard!'
    t key Enter
    t wait '^Updates source'
    t key Enter
    if [ "${1:-}" = remote ]; then
        t wait '^HTTP Proxy Configuration'
        t key Enter
    fi
    t wait '^Product versions'
}

# From the welcome page to the installation-types page of tarvo.
to_types() {
    to_releases "${1:-}"
    releases_to_types
}

# From the releases page to the installation-types page of tarvo (the
# feedback question comes only while no consent is recorded).
releases_to_types() {
    t type 1
    t key Enter
    t wait 'problems\? \[Yes\]:$|^Select the installation type for Tarvo'
    t screen | grep -q '^Select the installation type for Tarvo' || t key Enter
    t wait '^Select the installation type for Tarvo'
}

# enter_hidden TEXT: types TEXT at a prompt that reads without echo.
enter_hidden() {
    t wait-hidden
    t type "$1"
}

# walk_parameters: on the parameters page, every setting of base answered.
walk_parameters() {
    t wait '^Component Parameters Description'
    if t screen | grep -q '^All required parameters of these components are already defined\.'; then
        t key Enter
        return
    fi
    t key Enter
    t wait 'webroot \[/var/www/vhosts\]:$'
    t key Enter
    t wait 'admin_email( \[.*\])?:$'
    t type admin@example.com
    t wait 'admin_password( \[\**\])?:$'
    enter_hidden Secret123
    t wait 'Retype the password:$'
    enter_hidden Secret123
    t wait 'api_key( \[\**\])?:$'
    enter_hidden Zk3yQ
    t wait 'use_ssl \[yes\]:$'
    t key Enter
    t wait 'cert_dir \[/etc/ssl/zf\]:$'
    t key Enter
    t wait "Component 'base': all required parameters were defined\."
    t key Enter
}
