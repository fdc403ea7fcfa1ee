#!/bin/bash
# The console wizard in a translated language: the real binary in a tmux
# pane (textui/tests/system/term.py) over the script fixture in a local
# directory, one sandbox per language. The welcome, source, releases and
# installation-types pages are walked with the answer letters that the pages
# name; every header and prompt line shown is the language's text as the
# linked tables hold it (read through the test tool catalogue_texts), and no
# English text is left on the screen where the language has its own.
. "$3/driver/tests/system/startup_lib.sh"
. "$3/textui/tests/system/wizard_lib.sh"

TEXTS=/tmp/catalogue.json

# W ARGS...: a check of the pane against the language's texts
# (wizard_texts.py: page, message, english-left).
W() { "$TERM_PYTHON" "$SOURCE/textui/tests/system/wizard_texts.py" "$TEXTS" "$@" || fail "wizard_texts.py $*"; }

# walk CODE VARIABLE LOCALE: the walk under VARIABLE=LOCALE alone.
walk() {
    local code=$1 variable=$2 locale=$3
    wizard_machine
    prepare_source
    finish_source
    "$BUILD/messages/catalogue_texts" "$code" >"$TEXTS" || fail "catalogue_texts $code"
    t start env "$variable=$locale" "$BIN" --source /tmp/source/products.inf3 --override-os-arch i686

    # The welcome page; a letter that it does not list is refused and the
    # page asked again; P on the source page comes back to it.
    W page hello_page_hdr hello_page_bottom
    t type X
    W message wizard_listed_only message_press_enter
    t key Enter
    W page hello_page_hdr hello_page_bottom
    t key Enter
    W page source_page_hdr source_page_bottom
    t type P
    W page hello_page_hdr hello_page_bottom
    t type N
    W page source_page_hdr source_page_bottom
    t key Enter

    # The releases page; Tarvo chosen, the feedback question (English in
    # every language) answered, and the installation types of Tarvo.
    W page releases_page_hdr releases_page_bottom
    t type 1
    t key Enter
    t wait '\[Yes\]:$'
    t key Enter
    W page insttypes_page_hdr1 insttypes_page_bottom Tarvo
    t type Q
    # Q before the installation ends the run as in English (case_quit of
    # wizard_road.sh): status 0.
    [ "$(t exit-status)" = 0 ] || fail "the exit status after Q"

    W english-left
}

case_italian() { walk it LANG it_IT.UTF-8; }
case_german() { walk de LANG de_DE.UTF-8; }
case_japanese() { walk ja LC_ALL ja_JP.UTF-8; }
case_traditional_chinese() { walk zh_TW LC_ALL zh_TW.UTF-8; }

run_case
