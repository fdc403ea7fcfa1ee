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
TEXTS_PY=$SOURCE/messages/tests/catalogue_texts.py

# T ARGS...: catalogue_texts.py over the language's texts.
T() { "$TERM_PYTHON" "$TEXTS_PY" "$TEXTS" "$@" || fail "catalogue_texts.py $*"; }

# answer_items TEXT: the answer items of a prompt, one a line: "N)", "(L)"
# or "1)" and the bracketed defaults "[N]".
answer_items() {
    grep -oE '(^|[ (])[A-Z0-9]\)|\[[^]]{1,3}\]' <<<"$1" | sed -E 's/^[ (]//'
}

# page HEADER_KEY BOTTOM_KEY: waits for the page whose first line is
# T(HEADER_KEY) (HEADER_KEY "-" for a header checked by the caller) and whose
# last line is the last line of T(BOTTOM_KEY); the answer items of that line
# are those of the English prompt's last line.
page() {
    local header=$1 bottom=$2
    if [ "$header" != - ]; then
        t wait "$(T pattern "$header" first)"
        [ "$(t screen | head -1)" = "$(T line "$header" first)" ] ||
            fail "the first line of the page is not T($header): $(t screen | head -3)"
    fi
    t wait "$(T pattern "$bottom" last)"
    local last
    last=$(t screen | grep -v '^ *$' | tail -1)
    [ "$last" = "$(T line "$bottom" last)" ] ||
        fail "the page's last line is not the last line of T($bottom): '$last'"
    local english
    english=$("$TERM_PYTHON" -c 'import json, sys
text = json.load(open(sys.argv[1]))["english"][sys.argv[2]]
print([l for l in text.split("\n") if l.strip()][-1])' "$TEXTS" "$bottom")
    [ "$(answer_items "$last")" = "$(answer_items "$english")" ] ||
        fail "answer items of $bottom: '$last' against the English '$english'"
}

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
    page hello_page_hdr hello_page_bottom
    t type X
    t wait "$(T pattern wizard_listed_only first)"
    t wait "$(T pattern message_press_enter last)"
    t key Enter
    page hello_page_hdr hello_page_bottom
    t key Enter
    page source_page_hdr source_page_bottom
    t type P
    page hello_page_hdr hello_page_bottom
    t type N
    page source_page_hdr source_page_bottom
    t key Enter

    # The releases page; Tarvo chosen, the feedback question (English in
    # every language) answered, and the installation types of Tarvo.
    page releases_page_hdr releases_page_bottom
    t type 1
    t key Enter
    t wait '\[Yes\]:$'
    t key Enter
    local types
    types=$("$TERM_PYTHON" -c 'import sys; print(sys.argv[1] % "Tarvo")' "$(T text insttypes_page_hdr1)")
    t wait "^$(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$types")\$"
    [ "$(t screen | head -1)" = "$types" ] || fail "the installation types' header: $(t screen | head -1)"
    page - insttypes_page_bottom
    t type Q
    # Q before the installation ends the run as in English (case_quit of
    # wizard_road.sh): status 0.
    [ "$(t exit-status)" = 0 ] || fail "the exit status after Q"

    t scrollback >/tmp/scrollback
    T english-left /tmp/scrollback >&2 || fail "English texts on the pages under $locale"
    cp /tmp/scrollback "/tmp/wizard-$code.txt"
}

case_italian() { walk it LANG it_IT.UTF-8; }
case_german() { walk de LANG de_DE.UTF-8; }
case_japanese() { walk ja LC_ALL ja_JP.UTF-8; }
case_traditional_chinese() { walk zh_TW LC_ALL zh_TW.UTF-8; }

run_case
