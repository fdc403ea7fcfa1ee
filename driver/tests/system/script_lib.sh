# Helpers of the system cases of the command-line installation of
# shell-script packages over a copy of the script-package update source
# (tests/fixtures/script-source), installed for Debian on an i686 host; the
# fixture helpers themselves (prepare_source, finish_source, replace_script,
# install_deb) are in startup_lib.sh.
# Sourced by the case scripts, each called as
#   <script> CASE BUILD_DIR SOURCE_DIR
# inside a sandbox of its own.

. "${0%/*}/startup_lib.sh"

unset http_proxy https_proxy ftp_proxy all_proxy no_proxy HTTPS_PROXY ALL_PROXY NO_PROXY

SRC=/tmp/source
DIST=$SRC/tarvo/1.0/dist-sh
DESCRIPTION=$SRC/tarvo/1.0/debian-i386.build.inf3
INSTALLED=/opt/zf/installed.log
# The command line of the i386 cases: the tarvo release of the fixture on an
# i686 host.
S=("$BIN" --source "$SRC/products.inf3" --override-os-arch i686 --select-product-id tarvo
   --select-release-latest)
