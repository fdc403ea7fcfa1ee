#!/usr/bin/env bash
# The web interface's default certificate, which the option check of the
# web-interface run mode makes or reuses, examined with the openssl tools:
# its form, a TLS 1.3 handshake under Debian's default security level, its
# reuse, and its replacement when it no longer serves.

. "${0%/*}/startup_lib.sh"

PEM=/root/.ziradizi/ziradizi.pem
GENERATED='Generate self-signed certificate for access to web interface to /root/.ziradizi/ziradizi.pem'
SOCKET=/tmp/zizezore_dezad_erirez

# web_run ARGS...: the web-interface run over the fixture source, ended once
# its options are checked (the run has ended, or its back end listens).
web_run() {
    "$BIN" --web-interface --source /tmp/source/products.inf3 --override-os-arch i686 "$@" \
        </dev/null >/tmp/t.out 2>/tmp/t.err &
    local pid=$!
    wait_until - 60 "the option check of the web-interface run" options_checked "$pid"
    kill "$pid" 2>/dev/null
    wait "$pid"
}
options_checked() {
    ended "$1" || [ -S "$SOCKET" ]
}

generation_count() {
    grep -cxF "$GENERATED" "$LOG"
}

# serves FILE: the file's key and certificate pass the checks a new default
# certificate passes.
serves() {
    openssl rsa -in "$1" -check -noout >/dev/null 2>&1 || fail "$1: openssl rsa -check"
    openssl x509 -in "$1" -noout -checkend 2592000 >/dev/null || fail "$1: 30 days of validity"
    [ "$(openssl rsa -in "$1" -noout -modulus 2>/dev/null)" = \
      "$(openssl x509 -in "$1" -noout -modulus)" ] || fail "$1: the key belongs to the certificate"
    has <(openssl x509 -in "$1" -noout -text) 'Public-Key: (2048 bit)' "$1: RSA 2048"
}

# handshake FILE: openssl s_server with the file's key and certificate and
# openssl s_client complete a TLS 1.3 handshake on the loopback.
handshake() {
    openssl s_server -cert "$1" -key "$1" -accept 127.0.0.1:4433 -naccept 1 -tls1_3 -www \
        </dev/null >/tmp/s_server.out 2>&1 &
    local server=$!
    wait_until "$server" 10 "s_server" holds /tmp/s_server.out ACCEPT
    openssl s_client -connect 127.0.0.1:4433 -tls1_3 -servername web.test </dev/null \
        >/tmp/s_client.out 2>&1
    wait "$server"
    has /tmp/s_client.out 'New, TLSv1.3, Cipher is' "TLS 1.3 handshake"
    has /tmp/s_client.out 'subject=C = XX, ST = Unknown, L = Unknown, O = Holvantis, CN = web.test, emailAddress = root@web.test' "the server showed the certificate"
}

case_generated() {
    set_up_web
    local before after
    before=$(date +%s)
    web_run
    after=$(date +%s)
    [ -f "$PEM" ] || fail "the default certificate is made"
    [ "$(stat -c %a "$PEM")" = 600 ] || fail "mode $(stat -c %a "$PEM"), expected 600"
    [ "$(generation_count)" = 1 ] || fail "one generation line"

    # The key's and the certificate's text forms, then their PEM forms.
    head -n 1 "$PEM" | grep -q '^Private-Key: (2048 bit' || fail "the key's text form first"
    local lines
    lines=$(grep -nE '^(Certificate:|-----BEGIN [A-Z ]+-----)$' "$PEM" | cut -d: -f2- | tr '\n' '|')
    [ "$lines" = 'Certificate:|-----BEGIN PRIVATE KEY-----|-----BEGIN CERTIFICATE-----|' ] ||
        fail "sections: $lines"

    openssl x509 -in "$PEM" -noout -text >/tmp/x509.txt || fail "openssl x509"
    local expected
    for expected in 'Version: 3 (0x2)' 'Public-Key: (2048 bit)' 'Exponent: 65537 (0x10001)' \
                    'Signature Algorithm: sha256WithRSAEncryption' \
                    'X509v3 Basic Constraints: critical' 'CA:FALSE' \
                    'X509v3 Key Usage: critical' 'Digital Signature, Key Encipherment' \
                    'TLS Web Server Authentication' 'X509v3 Subject Key Identifier' 'DNS:web.test'; do
        has /tmp/x509.txt "$expected" "x509 shows $expected"
    done
    same <(openssl x509 -in "$PEM" -noout -subject) \
         $'subject=C = XX, ST = Unknown, L = Unknown, O = Holvantis, CN = web.test, emailAddress = root@web.test\n' \
         "subject"
    [ "$(openssl x509 -in "$PEM" -noout -subject | cut -d= -f2-)" = \
      "$(openssl x509 -in "$PEM" -noout -issuer | cut -d= -f2-)" ] || fail "issuer = subject"

    # Exactly 365 days, from the run.
    local start end
    start=$(date -d "$(openssl x509 -in "$PEM" -noout -startdate | cut -d= -f2)" +%s)
    end=$(date -d "$(openssl x509 -in "$PEM" -noout -enddate | cut -d= -f2)" +%s)
    [ $((end - start)) = 31536000 ] || fail "validity of $((end - start)) s"
    [ "$start" -ge "$before" ] && [ "$start" -le "$after" ] || fail "validity starts at the run"

    # A positive serial of 16 bytes at most.
    local serial
    serial=$(openssl x509 -in "$PEM" -noout -serial | cut -d= -f2)
    [[ "$serial" =~ ^[0-9A-F]{2,32}$ ]] || fail "serial $serial"
    [ ${#serial} -lt 32 ] || [[ "$serial" =~ ^[0-7] ]] || fail "serial $serial is not positive"

    serves "$PEM"
    handshake "$PEM"

    # The certificate of older installers (RSA 512, MD5) does not even start
    # a server under the same security level.
    openssl req -x509 -newkey rsa:512 -md5 -nodes -subj /CN=web.test -days 365 \
        -keyout /tmp/old.pem -out /tmp/old-cert.pem 2>/dev/null || fail "RSA 512 certificate"
    cat /tmp/old-cert.pem >>/tmp/old.pem
    if timeout 10 openssl s_server -cert /tmp/old.pem -key /tmp/old.pem -accept 127.0.0.1:4434 \
           -naccept 1 </dev/null >/tmp/old_server.out 2>&1; then
        fail "s_server started with an RSA 512 certificate"
    fi
    has /tmp/old_server.out 'too small' "s_server refuses the old certificate"

    # A second run keeps the file as it is, and announces the HTTPS address.
    cp "$PEM" /tmp/first.pem
    rm -f "$LOG"
    start_web --source /tmp/source/products.inf3 --override-os-arch i686
    stop_web
    expect_rc 0 "the second run"
    has /tmp/t.err 'Please visit https://web.test:8447/ in your browser.' "the announced address"
    cmp -s "$PEM" /tmp/first.pem || fail "the second run kept the certificate"
    lacks "$LOG" "$GENERATED" "no generation in the second run"
    lacks "$LOG" 'cannot be used' "no warning in the second run"
}

# make_certificate FILE KEYBITS DIGEST DAYS: a self-signed certificate with
# its key in FILE.
make_certificate() {
    openssl genpkey -algorithm RSA -pkeyopt "rsa_keygen_bits:$2" -out "$1" 2>/dev/null ||
        fail "key of $2 bits"
    openssl req -new -key "$1" -subj /CN=web.test 2>/dev/null |
        openssl x509 -req -key "$1" "-$3" -days "$4" 2>/dev/null >>"$1" || fail "certificate"
}

case_replaced() {
    set_up_web
    make_certificate /tmp/good.pem 2048 sha256 365
    make_certificate /tmp/other.pem 2048 sha256 365
    make_certificate /tmp/rsa1024.pem 1024 sha256 365
    make_certificate /tmp/md5.pem 2048 md5 365
    make_certificate /tmp/sha1.pem 2048 sha1 365
    make_certificate /tmp/expired.pem 2048 sha256 -1
    make_certificate /tmp/expiring.pem 2048 sha256 29
    openssl x509 -in /tmp/good.pem >/tmp/no-key.pem || fail "certificate alone"
    { openssl pkey -in /tmp/other.pem; cat /tmp/no-key.pem; } >/tmp/mismatch.pem

    local row file reason
    while IFS='|' read -r file reason; do
        mkdir -p /root/.ziradizi
        case $file in
            empty) : >"$PEM" ;;
            text) echo 'not a certificate' >"$PEM" ;;
            *) cp "/tmp/$file.pem" "$PEM" ;;
        esac
        rm -f "$LOG"
        web_run
        row="$file"
        printf '%s\n' "Warning: the web certificate $PEM cannot be used ($reason); a new self-signed certificate is generated." \
            "$GENERATED" | in_order "$LOG"
        [ "$(generation_count)" = 1 ] || fail "$row: one generation"
        serves "$PEM"
        [ "$(stat -c %a "$PEM")" = 600 ] || fail "$row: mode $(stat -c %a "$PEM")"
    done <<'EOF'
empty|no unencrypted PEM private key
text|no unencrypted PEM private key
no-key|no unencrypted PEM private key
mismatch|the key does not belong to the certificate
rsa1024|an RSA key of 1024 bits, fewer than 2048
md5|signed with MD5, weaker than SHA-256
sha1|signed with SHA1, weaker than SHA-256
expired|it has expired
expiring|it expires within 30 days
EOF

    # A certificate that serves stays.
    cp /tmp/good.pem "$PEM"
    rm -f "$LOG"
    web_run
    cmp -s "$PEM" /tmp/good.pem || fail "a good certificate is kept"
    lacks "$LOG" "$GENERATED" "no generation for a good certificate"
}

# A certificate the user names with "--ssl-cert" is the user's: it is never
# checked or replaced, and no default certificate is made.
case_user_certificate() {
    set_up_web
    : >/tmp/mine.pem
    web_run --ssl-cert /tmp/mine.pem
    [ ! -s /tmp/mine.pem ] || fail "the user's certificate is left as it is"
    lacks "$LOG" "$GENERATED" "no generation"
    lacks "$LOG" 'cannot be used' "no check of the user's certificate"
    [ ! -e "$PEM" ] || fail "no default certificate"
}

run_case
