#!/bin/bash
# The command line's mistakes in German and Japanese: each run over the
# script-package update source under LANG=de_DE.UTF-8 or ja_JP.UTF-8 shows
# the language's text of every catalogue key involved, and no phrase of an
# English catalogue text that the language translates (the texts are read
# from the linked tables through the test tool catalogue_texts). The
# mistakes: an installation type the product lacks, component names that
# none of its components has, an update source without a catalogue file
# (whose message names the file), a settings file and an rc file that
# others may change, and a file already standing where the parameters are
# exported. One case per language:
#   languages_cli.sh CASE BUILD_DIR SOURCE_DIR

. "${0%/*}/startup_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY

SRC=/tmp/source
TEXTS=/tmp/catalogue.json
Z=("$BIN" --source "$SRC/products.inf3" --override-os-arch i686 --select-product-id tarvo
   --select-release-latest)

# check_texts WHAT KEY...: the output of the last run (/tmp/t.out and
# /tmp/t.err) holds the language's text of each KEY up to its first value,
# and no English phrase of a translated catalogue text.
check_texts() {
    local what=$1
    shift
    cat /tmp/t.out /tmp/t.err >/tmp/t.all
    PYTHONPATH="$SOURCE/messages/tests" python3 - "$TEXTS" /tmp/t.all "$@" <<'PYTHON' ||
import sys
from catalogue_texts import CatalogueTexts
texts = CatalogueTexts.load(sys.argv[1])
with open(sys.argv[2], encoding="utf-8") as f:
    shown = f.read()
ok = True
for key in sys.argv[3:]:
    piece = texts.T(key).split("%s")[0].strip()
    if piece == texts.english(key).split("%s")[0].strip():
        print("the text of %s is the English one: %r" % (key, piece))
        ok = False
    elif piece not in shown:
        print("the text of %s is not shown: %r" % (key, piece))
        ok = False
left = texts.english_left(shown)
if left:
    print("English phrases shown: %r" % left)
    ok = False
if not ok:
    print("--- output ---\n" + shown)
sys.exit(0 if ok else 1)
PYTHON
        fail "$what"
}

walk_mistakes() {
    export LANG=$1
    "$BUILD/messages/catalogue_texts" "$2" >"$TEXTS" || fail "catalogue_texts $2"
    prepare_source "$SRC"
    finish_source "$SRC"

    run "${Z[@]}" --show-packages --installation-type nosuch
    expect_rc 1 "unknown installation type"
    has /tmp/t.out " Typical, Full, Custom." "the product's installation types"
    check_texts "unknown installation type" err_no_such_inst_type

    run "${Z[@]}" --show-packages --install-component zz --install-component nosuch
    expect_rc 1 "only unknown components"
    check_texts "only unknown components" err_no_component_named err_no_component_named_or

    mkdir -p /tmp/empty-source
    run "$BIN" --source /tmp/empty-source --show-components
    expect_rc 1 "no catalogue file"
    has /tmp/t.out "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["texts"]["err_read_prodsinfo"])' "$TEXTS")products.inf3, versions.inf3: Can't process products.inf3: " \
        "the message names the files"
    check_texts "no catalogue file" err_read_prodsinfo

    # A settings file that others may change and an rc file of another user
    # are not read, each with a warning saying why.
    mkdir -p /root/.ziradizi
    printf '[tarvo]\nadmin_email="admin@example.com"\n' >/root/.ziradizi/options.ini
    chmod 666 /root/.ziradizi/options.ini
    printf 'SHOW_ALL_RELEASES = yes\n' >/root/.ziradizirc
    chown 1:1 /root/.ziradizirc
    run "${Z[@]}" --show-components
    expect_rc 0 "files that are not read"
    cat /tmp/t.out /tmp/t.err >/tmp/t.all
    has /tmp/t.all "/root/.ziradizi/options.ini" "the settings file named"
    has /tmp/t.all "/root/.ziradizirc" "the rc file named"
    check_texts "files that are not read" warn_file_not_read file_writable_by_others file_owned_by_other
    rm -rf /root/.ziradizi /root/.ziradizirc

    # Something already stands where the parameters are exported.
    mkdir -p /usr/local/zf/etc
    ln -s /tmp/elsewhere /usr/local/zf/etc/params
    run "${Z[@]}" --install-component base --set-option admin_email=admin@example.com \
        --set-option admin_password=Secret123
    expect_rc 1 "a link at the export's path"
    [ -L /usr/local/zf/etc/params ] && [ ! -e /tmp/elsewhere ] || fail "the link is left as it is"
    check_texts "a link at the export's path" err_file_create err_param_file_exists_reason \
        err_param_file_exists err_export_symlink
}

case_german() {
    walk_mistakes de_DE.UTF-8 de
}

case_japanese() {
    walk_mistakes ja_JP.UTF-8 ja
}

run_case
