#!/bin/bash
# System case of the web back end over the real APT of this Debian system:
# each configurator that a command drops is restored first, so "clear"
# leaves APT's sources list byte for byte as it was before the first
# configure. Over the APT update source of driver/tests/system/apt_lib.sh:
#   pages_apt_cli.sh CASE BUILD_DIR SOURCE_DIR

# apt_lib.sh finds startup_lib.sh beside the running script.
BASH_ARGV0=$3/driver/tests/system/apt_cli.sh
. "$3/driver/tests/system/apt_lib.sh"

SELECT='<request><command value="product_selection"/><products><product id="tarvo" release_id="TARVO_2_0" installation_type="Custom"/></products></request>'

case_clear_restores_apt() {
    setup_apt append
    start_web --without-ssl --source "http://127.0.0.1:$PORT/products.inf3"
    webui --document "$SELECT" >/tmp/a.xml
    has /tmp/a.xml '<ziradizi status="ok" />' "the product selection"
    has /etc/apt/sources.list "$L" "APT points at the product's source"
    webui clear >/tmp/a.xml
    has /tmp/a.xml '<ziradizi status="ok" />' "clear"
    restored "after clear"
    webui --document "$SELECT" >/tmp/a.xml
    has /etc/apt/sources.list "$L" "APT points at the product's source again"
    stop_web
    expect_rc 0 "exit"
    restored "at the end of the run"
}

run_case
