#!/bin/bash
# System cases of the values that "--set-option" gives an installation over
# the script-package update source (tests/fixtures/script-source), installed
# for Debian on an i686 host: a value that its setting refuses ends the run
# as the user's mistake before anything is installed, naming each setting
# and why; a name that no component of the product declares is warned
# about and the run goes on; a refused value that an earlier run stored in
# the settings file is only a warning. The mistakes are also walked in
# German and Japanese, where no English text of the catalogue may show.
# One case per call, each in its own sandbox:
#   set_option_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/script_lib.sh"

OPTIONS_INI=/root/.ziradizi/options.ini
PARAMS_SEEN=/opt/zf/params.seen
TEXTS=/tmp/catalogue.json

# The user's mistakes: a bad e-mail address, a relative web root and a
# setting that the product does not have.
MISTAKES=(--set-option admin_email=bad --set-option webroot=relative/www --set-option nosuch=1)

# The refusals in English: the setting, its product and the text the wizard
# shows for the refused value (the declared error message and the path
# check's reason for webroot; the type's text for admin_email, which
# declares no message).
WEBROOT_REFUSED="The value given with --set-option for the setting webroot of the product tarvo was refused: The web root must be the full path of a directory, for example /var/www/vhosts. - Specified path is not full. Please specify a full path."
EMAIL_REFUSED="The value given with --set-option for the setting admin_email of the product tarvo was refused: Please specify an e-mail address in the format name@domain, for example: admin@example.com"
NOSUCH_WARNING="Warning: no component of the product tarvo declares the setting nosuch given with --set-option; the value is ignored."

# snapshot: what the run must leave as it is: the package tool's
# configuration and the installed packages.
snapshot() {
    tar -C /etc -cf /tmp/apt-before.tar apt 2>/dev/null
    dpkg-query -W >/tmp/dpkg.before 2>/dev/null || fail "dpkg-query"
}

# nothing_installed WHAT: no script ran, no parameter was exported or
# saved, and the package tool's configuration and the installed packages
# are as they were.
nothing_installed() {
    [ ! -e "$INSTALLED" ] || fail "$1: a script ran"
    [ ! -e "$PARAMS_SEEN" ] || fail "$1: the parameters were exported"
    lacks "$LOG" "Execute command sh " "$1: a package script ran"
    tar -C /etc -cf /tmp/apt-after.tar apt 2>/dev/null
    cmp -s /tmp/apt-before.tar /tmp/apt-after.tar || fail "$1: /etc/apt changed"
    dpkg-query -W >/tmp/dpkg.after 2>/dev/null || fail "dpkg-query"
    cmp -s /tmp/dpkg.before /tmp/dpkg.after || fail "$1: the installed packages changed"
    [ ! -s "$OPTIONS_INI" ] || { cat -A "$OPTIONS_INI" >&2; fail "$1: settings were saved"; }
}

# Two refused values and an unknown name: the warning names the unknown
# setting, the report names both refused ones with their reasons, the run
# ends with status 1 and installs nothing; in XML the same report is the
# user's error document.
case_refused_values() {
    prepare_source
    finish_source
    snapshot
    run "${S[@]}" --installation-type Typical "${MISTAKES[@]}"
    expect_rc 1 "refused values"
    same /tmp/t.out $'\nERROR: '"$WEBROOT_REFUSED"$'\n'"$EMAIL_REFUSED"$'\n\n' \
        "the report names each refused setting and why"
    has /tmp/t.err "$NOSUCH_WARNING" "the unknown setting is named"
    lacks /tmp/t.err "The packages were installed successfully." "no success"
    lacks /tmp/t.err "was rejected" "no warning in place of the refusal"
    nothing_installed "refused values"

    run "${S[@]}" --installation-type Typical "${MISTAKES[@]}" --enable-xml-output --no-daemon
    expect_rc 0 "refused values in XML"
    same /tmp/t.out '<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="error" error_message="'"$WEBROOT_REFUSED"'&#x0A;'"$EMAIL_REFUSED"'&#x0A;" error_class="user" />'$'\n' \
        "XML: the user's error document with both refusals"
    nothing_installed "refused values in XML"

    # "--show-packages" stops at the same check; "--show-components
    # --show-options", which loads the values too, as well.
    run "${S[@]}" --installation-type Typical --show-packages --set-option webroot=relative/www
    expect_rc 1 "--show-packages with a refused value"
    has /tmp/t.out $'\nERROR: '"$WEBROOT_REFUSED"$'\n' "--show-packages: the refusal"
    run "${S[@]}" --show-components --show-options --set-option admin_email=bad
    expect_rc 1 "--show-options with a refused value"
    has /tmp/t.out $'\nERROR: '"$EMAIL_REFUSED"$'\n' "--show-options: the refusal"
    nothing_installed "show commands"
}

# A name no component declares is a warning; the accepted values are
# installed and exported as usual.
case_unknown_name() {
    prepare_source
    finish_source
    run "${S[@]}" --installation-type Typical --set-option nosuch=1 \
        --set-option admin_email=admin@example.com
    expect_rc 0 "an unknown name"
    has /tmp/t.err "$NOSUCH_WARNING" "the unknown setting is named"
    has /tmp/t.err "The packages were installed successfully." "installed"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n' \
        "what the scripts wrote"
    same "$PARAMS_SEEN" $'admin_email="admin@example.com"\n' "the parameters the base script saw"
    # A declared name draws no such warning, whatever its product's other
    # settings.
    lacks /tmp/t.err "declares the setting admin_email" "no warning for a declared setting"
}

# A value that an earlier run stored and this run's setting refuses keeps
# the loader's warning: the run installs without it. The same name given on
# the command line with a good value replaces it without a word.
case_stored_value() {
    prepare_source
    finish_source
    mkdir -p -m 700 /root/.ziradizi || fail "the settings directory"
    printf '[tarvo]\nadmin_email="bad"\nwebroot="/srv/www"\n' >"$OPTIONS_INI"
    chmod 600 "$OPTIONS_INI"
    run "${S[@]}" --installation-type Typical
    expect_rc 0 "a refused stored value"
    has /tmp/t.err "Warning: the value given for the setting tarvo/admin_email was rejected. Please specify an e-mail address in the format name@domain, for example: admin@example.com" \
        "the stored value's warning"
    has /tmp/t.err "The packages were installed successfully." "installed"
    same "$PARAMS_SEEN" $'webroot="/srv/www"\n' "the stored value that was accepted"

    rm -f "$INSTALLED" "$PARAMS_SEEN"
    printf '[tarvo]\nadmin_email="bad"\n' >"$OPTIONS_INI"
    run "${S[@]}" --installation-type Typical --set-option admin_email=admin@example.com
    expect_rc 0 "a stored value replaced"
    lacks /tmp/t.err "was rejected" "the replaced value draws no warning"
    same "$PARAMS_SEEN" $'admin_email="admin@example.com"\n' "the command line's value"
}

# The alternatives dblite and dbfull of one product both declare db_user:
# with dbfull installed, the value given for db_user is its setting's,
# exported to the product's scripts and saved, without a word about the
# repeated declaration.
case_repeated_setting() {
    prepare_source
    declare_db_user
    finish_source
    run "${S[@]}" --install-component base --install-component dbfull --set-option db_user=fulluser
    expect_rc 0 "dbfull's setting"
    same "$INSTALLED" $'zf-base 1.0-2 installed\nzf-dbfull 8.4-1 installed\n' "what the scripts wrote"
    same "$PARAMS_SEEN" $'db_user="fulluser"\n' "the value exported for dbfull"
    same "$OPTIONS_INI" $'[tarvo]\ndb_user="fulluser"\n\n\n\n' "the value saved for dbfull"
    lacks /tmp/t.err db_user "no warning"
    lacks /tmp/t.out db_user "no report"
}

# walk CODE VARIABLE LOCALE: the mistakes under VARIABLE=LOCALE alone: the
# warning and the report are the language's texts of the catalogue, and no
# English text of the catalogue shows (set_option_texts.py).
walk() {
    local code=$1 variable=$2 locale=$3
    prepare_source
    finish_source
    snapshot
    "$BUILD/messages/catalogue_texts" "$code" >"$TEXTS" || fail "catalogue_texts $code"
    run env "$variable=$locale" "${S[@]}" --installation-type Typical "${MISTAKES[@]}"
    expect_rc 1 "$code: refused values"
    /usr/bin/python3 "$SOURCE/driver/tests/system/set_option_texts.py" "$TEXTS" /tmp/t.out /tmp/t.err ||
        fail "$code: the texts"
    nothing_installed "$code"
}

case_german() { walk de LANG de_DE.UTF-8; }
case_japanese() { walk ja LC_ALL ja_JP.UTF-8; }

run_case
