# The catalogue files that the generators of update sources
# (make_rpm_source.sh, make_apt_source.sh) have in common: products.inf3,
# the product file of tarvo and the opening of a build description. Sourced
# by the generators; each function prints, or writes the file it is given.

# os_attributes VENDOR VERSION: the attributes that name the OS of a build
# (Linux on x86_64).
os_attributes() {
    printf 'os_name="Linux" os_vendor="%s" os_version="%s" os_arch="x86_64"' "$1" "$2"
}

# products_file FILE [ELEMENT...]: products.inf3 that lists the product
# tarvo (tarvo/tarvo.inf3), then each ELEMENT (a lazy addon, say) on a line
# of its own.
products_file() {
    local file=$1
    shift
    {
        cat <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<vendors>
  <vendor>
    <products>
      <product id="tarvo" name="Tarvo" reference="tarvo/tarvo.inf3"/>
XML
        [ $# -eq 0 ] || printf '      %s\n' "$@"
        cat <<'XML'
    </products>
  </vendor>
</vendors>
XML
    } >"$file"
}

# product_file FILE RELEASE VENDOR VERSION CONFIG: the product file of
# tarvo (key package zf-base) with one release, whose element has the
# attributes RELEASE, and its one build: the OS VENDOR VERSION, described
# in CONFIG.
product_file() {
    cat >"$1" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<product id="tarvo" name="Tarvo">
  <keypackages>
    <keypackage>zf-base</keypackage>
  </keypackages>
  <release $2>
    <build $(os_attributes "$3" "$4")
           config="$5"/>
  </release>
</product>
XML
}

# build_head VENDOR VERSION HEADERS PRODUCT KEY RELEASE [MORE]: the opening
# of a build description for the OS VENDOR VERSION, its packages in "dist"
# with the header list HEADERS, and MORE (further attributes, each with the
# blank before it) at the end of the build element; then its product
# element: product PRODUCT with the key package KEY and the release whose
# element has the attributes RELEASE.
build_head() {
    cat <<XML
<?xml version="1.0" encoding="UTF-8"?>
<build $(os_attributes "$1" "$2") environment="default"
       build_dir="dist" headers_file="$3"${7:-}>
  <product id="$4">
    <keypackages><keypackage>$5</keypackage></keypackages>
    <release $6/>
  </product>
XML
}
