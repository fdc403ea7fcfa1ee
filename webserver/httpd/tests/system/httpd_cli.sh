#!/usr/bin/env bash
# System cases of the embedded HTTP server with real clients (curl,
# openssl s_client, the raw client), CGI programs, SSI pages, the
# configuration page, the user switch and inetd mode. Each case runs in a
# sandbox of its own (own loopback, port 8447 free, TZ=UTC) and starts the
# test server in the background.
source "$3/driver/tests/system/startup_lib.sh"

T=$BUILD/webserver/httpd/httpd_test_server
RAW=$SOURCE/webserver/httpd/tests/raw_client.py
PORT=8447
SERVER=

# E STATUS REASON: the built-in error reply.
E() {
    printf 'HTTP/1.1 %s %s\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\nError: %03d\r\n' "$1" "$2" "$1"
}

port_open() {
    (exec 3<>"/dev/tcp/127.0.0.1/${1:-$PORT}") 2>/dev/null
}

# start_server ARG...: the test server in the working directory, output in
# /tmp/s.out and /tmp/s.err; waits until the port answers.
start_server() {
    # Only standard input, output and error pass to the server, so that what
    # its children inherit is the server's doing.
    /usr/bin/python3 -c 'import os, sys; os.closerange(3, 65536); os.execv(sys.argv[1], sys.argv[1:])' \
        "$T" "$@" >/tmp/s.out 2>/tmp/s.err </dev/null &
    SERVER=$!
    wait_until "$SERVER" 10 "port $PORT" port_open
}

stop_server() {
    [ -n "$SERVER" ] || return 0
    kill -TERM "$SERVER" 2>/dev/null
    wait "$SERVER"
    rc=$?
    SERVER=
}
trap 'stop_server >/dev/null 2>&1' EXIT

# raw [OPTION...]: the raw client on $PORT with standard input as the
# request; the reply in /tmp/r.out, "open" or "closed" in /tmp/r.err.
raw() {
    /usr/bin/python3 "$RAW" "$PORT" "$@" >/tmp/r.out 2>/tmp/r.err || fail "raw client: $(</tmp/r.err)"
}

make_cert() {
    (cd "$1" && openssl req -x509 -sha256 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem \
        -subj /CN=localhost -days 30 >/dev/null 2>&1 && cat key.pem cert.pem > server.pem) ||
        fail "certificate"
}

md5() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }

# ------------------------------------------------------------- section A

hostile_tree() {
    mkdir -p /tmp/h/sub && cd /tmp/h || fail "cd"
    printf 'cfg_uri /admin\nroot /\naliases /x/=/etc/\nacl -0.0.0.0/0\nports 9999\nerror_log /tmp/hostile.log\n' \
        > shttpd.conf
    echo '<p>index</p>' > index.html
    echo "u:example.com:$(md5 u:example.com:p)" > .htpasswd
    printf '#!/bin/sh\ntouch /tmp/marker-cgi\necho\n' > t.cgi
    chmod +x t.cgi
    echo '<!--#exec "touch%20/tmp/marker-ssi" -->' > x.shtml
}

check_callbacks_only() {
    local scheme=$1 curl_opts=(-s -k)
    [ -s /tmp/s.err ] && { cat /tmp/s.err >&2; fail "the server wrote to standard error"; }
    port_open 9999 && fail "port 9999 is open"
    [ -e /tmp/hostile.log ] && fail "/tmp/hostile.log exists"
    for uri in / /echo; do
        curl "${curl_opts[@]}" -o /tmp/c.out -w '%{http_code}' "$scheme://127.0.0.1:$PORT$uri" > /tmp/c.code
        same /tmp/c.code 200 "$uri answers"
        has /tmp/c.out "method=GET" "$uri reaches its callback"
    done
    for uri in /admin /index.html /t.cgi /x.shtml /x/passwd /sub /sub/ /.htpasswd; do
        curl "${curl_opts[@]}" -i "$scheme://127.0.0.1:$PORT$uri" > /tmp/c.out
        same /tmp/c.out "$(E 404 'Not Found')"$'\n' "$uri"
    done
    [ -e /tmp/marker-cgi ] && fail "t.cgi ran"
    [ -e /tmp/marker-ssi ] && fail "x.shtml was processed"
    curl "${curl_opts[@]}" -i -X PUT --data-binary hello "$scheme://127.0.0.1:$PORT/new.txt" > /tmp/c.out
    has /tmp/c.out $'HTTP/1.1 404 Not Found\r\n' "PUT"
    has /tmp/c.out $'\r\n\r\nError: 404\r\n' "PUT body"
    curl "${curl_opts[@]}" -i -X DELETE "$scheme://127.0.0.1:$PORT/index.html" > /tmp/c.out
    same /tmp/c.out "$(E 404 'Not Found')"$'\n' "DELETE"
    [ -e /tmp/h/new.txt ] && fail "PUT created a file"
    [ -e /tmp/h/index.html ] || fail "DELETE removed a file"
}

case_installer_configuration_plain() {
    hostile_tree
    start_server --callbacks-only --callbacks -ports "$PORT"
    check_callbacks_only http
    printf 'PUT /new.txt HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello' | raw
    same /tmp/r.err $'closed\n' "the PUT's unread body closes the connection"
    printf 'GET ./ HTTP/1.1\r\n\r\n' | raw
    same /tmp/r.out "$(E 400 'Bad URI')"$'\n' "GET ./"
    lacks /tmp/r.out "Index of" "no listing"
}

case_installer_configuration_tls() {
    hostile_tree
    make_cert /tmp
    start_server --callbacks-only --callbacks -ports "${PORT}s" -ssl_cert /tmp/server.pem
    check_callbacks_only https
}

case_explicit_features() {
    mkdir -p /tmp/docs && echo served > /tmp/docs/f.txt && cd /tmp || fail cd
    start_server --callbacks-only -ports "$PORT" -root /tmp/docs
    curl -s "http://127.0.0.1:$PORT/f.txt" > /tmp/c.out
    same /tmp/c.out $'served\n' "the root's files are served"
    stop_server
    run "$T" --callbacks-only -ports "$PORT" /nonexistent.conf
    expect_rc 1 "missing configuration file"
    same /tmp/t.err $'cannot open config file /nonexistent.conf: No such file or directory\n' "its message"
}

# ------------------------------------------------------------------- TLS

case_tls_protocols() {
    cd /tmp && make_cert /tmp
    start_server --callbacks -ports "${PORT}s" -ssl_cert /tmp/server.pem
    local request=$'GET /echo HTTP/1.1\r\n\r\n' connect=(-connect "127.0.0.1:$PORT" -servername localhost)
    printf '%s' "$request" | openssl s_client "${connect[@]}" -tls1_3 -quiet >/tmp/o.out 2>/tmp/o.err
    has /tmp/o.out "method=GET" "TLS 1.3"
    lacks /tmp/o.err "unexpected eof" "close_notify ends the reply"
    printf '%s' "$request" | openssl s_client "${connect[@]}" -tls1_2 -cipher 'ECDHE-RSA-AES128-GCM-SHA256@SECLEVEL=0' \
        -quiet >/tmp/o.out 2>/tmp/o.err
    has /tmp/o.out "method=GET" "TLS 1.2 with ECDHE-RSA-AES128-GCM-SHA256"
    for old in -tls1_1 -tls1; do
        printf '%s' "$request" | openssl s_client "${connect[@]}" "$old" -cipher 'ALL@SECLEVEL=0' \
            >/tmp/o.out 2>&1
        lacks /tmp/o.out "method=GET" "$old is refused"
    done
    for weak in RC4 3DES DES NULL aNULL EXP MD5 'RC4:3DES:DES:NULL:aNULL:EXP:MD5'; do
        printf '%s' "$request" | openssl s_client "${connect[@]}" -tls1_2 -cipher "$weak@SECLEVEL=0" \
            >/tmp/o.out 2>&1
        lacks /tmp/o.out "method=GET" "TLS 1.2 with only $weak suites is refused"
    done
    # A client-initiated renegotiation gets no second handshake: the client
    # ends on the refusal while its input is still open (after a second
    # handshake it would wait for more input).
    mkfifo /tmp/r.in
    timeout 20 openssl s_client "${connect[@]}" -tls1_2 </tmp/r.in >/tmp/o.out 2>&1 &
    local client=$!
    exec 6>/tmp/r.in
    printf 'R\n' >&6
    wait "$client"
    rc=$?
    exec 6>&-
    [ "$rc" = 1 ] || { cat /tmp/o.out >&2; fail "s_client ends on the refusal: exit status $rc"; }
    has /tmp/o.out "RENEGOTIATING" "the client asked"
    curl -sk "https://127.0.0.1:$PORT/echo" > /tmp/c.out
    has /tmp/c.out "method=GET" "others are still served"
    openssl s_client "${connect[@]}" -tls1_2 -reconnect </dev/null >/tmp/o.out 2>&1
    [ "$(grep -c '^Reused' /tmp/o.out)" -ge 5 ] || { cat /tmp/o.out >&2; fail "sessions are resumed"; }
}

case_tls_clean_ends_and_strangers() {
    cd /tmp && make_cert /tmp
    start_server --callbacks -ports "${PORT}s" -ssl_cert /tmp/server.pem
    curl -sk "https://127.0.0.1:$PORT/echo" -H 'User-Agent: exact' > /tmp/c.out
    same /tmp/c.out "$(printf 'method=GET\nuri=/echo\nquery=-\nremote_addr=127.0.0.1\nremote_user=-\nversion=1.1\ncookie=-\nuser_agent=exact\nbody_length=0\n')"$'\n' \
        "curl gets the callback's bytes"
    # A plain request on the TLS port and a silent TLS client.
    printf 'GET /echo HTTP/1.1\r\n\r\n' | /usr/bin/python3 "$RAW" "$PORT" --wait 2 >/dev/null 2>&1
    exec 5<>"/dev/tcp/127.0.0.1/$PORT"
    curl -sk "https://127.0.0.1:$PORT/echo" > /tmp/c.out
    has /tmp/c.out "method=GET" "a third client is served"
    exec 5>&-
}

# ---------------------------------------------------------- real clients

case_curl_clients() {
    mkdir -p /tmp/www/prot && cd /tmp/www || fail cd
    head -c 1000 /dev/urandom > a.bin
    touch -d '2011-09-29 09:16:00 UTC' a.bin
    echo secret > prot/s.txt
    echo "u:example.com:$(md5 u:example.com:p)" > prot/.htpasswd
    echo "u:example.com:$(md5 u:example.com:p)" > /tmp/put.pw
    start_server --callbacks -ports "$PORT" -root /tmp/www -auth_PUT /tmp/put.pw
    local url="http://127.0.0.1:$PORT"
    curl -s -0 "$url/a.bin" | cmp - a.bin || fail "HTTP/1.0"
    curl -sv "$url/a.bin" "$url/a.bin" -o /dev/null -o /dev/null 2>/tmp/c.err
    has /tmp/c.err "Re-using existing connection" "HTTP/1.1 keeps the connection"
    curl -s -r 100-199 "$url/a.bin" > /tmp/c.out
    cmp /tmp/c.out <(tail -c +101 a.bin | head -c 100) || fail "-r 100-199"
    curl -s -o /tmp/c.out -w '%{http_code}' -z 'Thu, 29 Sep 2011 09:16:00 GMT' "$url/a.bin" > /tmp/c.code
    same /tmp/c.code 304 "-z with the file's own time"
    curl -s -I "$url/a.bin" | tr -d '\r' > /tmp/c.out
    has /tmp/c.out "Content-Length: 1000" "-I"
    has /tmp/c.out 'Etag: "4e843750.3e8"' "-I validator"
    curl -s --data 'abc' "$url/echo" > /tmp/c.out
    has /tmp/c.out $'method=POST\n' "--data"
    has /tmp/c.out $'body_length=3\n' "--data body"
    curl -s -o /dev/null -w '%{http_code}' "$url/prot/s.txt" > /tmp/c.code
    same /tmp/c.code 401 "protected without credentials"
    curl -s --digest -u u:p "$url/prot/s.txt" > /tmp/c.out
    same /tmp/c.out $'secret\n' "--digest"
    head -c 3145728 /dev/urandom > /tmp/up.bin
    curl -s --digest -u u:p -H 'Expect:' -T /tmp/up.bin "$url/up.bin" -o /dev/null -w '%{http_code}' > /tmp/c.code
    same /tmp/c.code 201 "-T creates"
    cmp /tmp/up.bin /tmp/www/up.bin || fail "the upload's bytes"
    curl -s --digest -u u:p -X DELETE "$url/up.bin" -o /dev/null -w '%{http_code}' > /tmp/c.code
    same /tmp/c.code 200 "-X DELETE"
    [ -e /tmp/www/up.bin ] && fail "DELETE left the file"
    return 0
}

case_listeners() {
    cd /tmp && make_cert /tmp
    start_server --callbacks -ports "$PORT,8448s" -ssl_cert /tmp/server.pem
    curl -s -4 "http://127.0.0.1:$PORT/echo" > /tmp/c.out
    has /tmp/c.out $'remote_addr=127.0.0.1\n' "IPv4 client"
    curl -s -6 -g "http://[::1]:$PORT/echo" > /tmp/c.out
    has /tmp/c.out $'remote_addr=::1\n' "IPv6 client"
    curl -sk "https://127.0.0.1:8448/echo" > /tmp/c.out
    has /tmp/c.out "method=GET" "the second listener speaks TLS"
    run "$T" -ports "$PORT"
    expect_rc 1 "port in use"
    same /tmp/t.err "cannot open port $PORT: Address already in use
" "port in use"
}

# ------------------------------------------------------------------- CGI

case_cgi_programs() {
    mkdir -p /tmp/cg/cgi-bin && cd /tmp/cg || fail cd
    echo hundred-bytes-file | head -c 100 > h.txt
    head -c 100 /dev/zero | tr '\0' 'h' > h.txt
    cat > cgi-bin/t.cgi <<'SCRIPT'
#!/bin/sh
printf 'Content-Type: text/plain\r\n\r\n'
env
for f in /proc/$$/fd/*; do echo "fd ${f##*/} -> $(readlink "$f")"; done
SCRIPT
    printf '#!/bin/sh\nprintf "Content-Type: text/plain\\r\\n\\r\\n"\ncat\n' > cgi-bin/cat.cgi
    printf '#!/bin/sh\nprintf "Status: 404\\r\\nContent-Type: text/plain\\r\\n\\r\\nnone"\n' > cgi-bin/s404.cgi
    printf '#!/bin/sh\nprintf "Location: /elsewhere\\r\\n\\r\\n"\n' > cgi-bin/loc.cgi
    printf '#!/bin/sh\nprintf "Content-Type: text/plain\\r\\n\\r\\n"\nhead -c 2097152 /tmp/two.bin\n' > cgi-bin/big.cgi
    printf '#!/bin/sh\nprintf "X:\\ta\\r\\n\\r\\n"\n' > cgi-bin/tab.cgi
    printf '#!/bin/sh\nprintf "X:\\001a\\r\\n\\r\\n"\n' > cgi-bin/ctl.cgi
    printf '#!/bin/sh\nprintf "Content-Type: text/plain\\r\\nContent-Length: 2\\r\\n\\r\\nok"\n' > cgi-bin/len.cgi
    printf 'print "Content-Type: text/plain\\r\\n\\r\\nperl $ENV{REQUEST_METHOD}";\n' > cgi-bin/p.pl
    chmod +x cgi-bin/*.cgi
    printf '#!/bin/sh\necho never\n' > cgi-bin/noexec.cgi
    head -c 2097152 /dev/urandom > /tmp/two.bin
    start_server -ports "$PORT" -root . -cgi_env A=1,B=2 -cgi_interp /usr/bin/perl -cgi_ext cgi
    local url="http://127.0.0.1:$PORT"
    curl -s -H 'User-Agent: ua' -H 'X-Forwarded-For: 1.2.3.4' -H 'Proxy: http://evil' \
        "$url/cgi-bin/t.cgi/a/b?x=1" > /tmp/c.out
    stop_server
    for line in SCRIPT_NAME=/cgi-bin/t.cgi SCRIPT_FILENAME=t.cgi PATH_TRANSLATED=./cgi-bin/t.cgi \
                PATH_INFO=/a/b QUERY_STRING=x=1 REQUEST_URI=/cgi-bin/t.cgi/a/b SERVER_PORT=8447 \
                SERVER_NAME=example.com REDIRECT_STATUS=200 HTTP_USER_AGENT=ua \
                HTTP_X_FORWARDED_FOR=1.2.3.4 A=1 B=2; do
        grep -qx -- "$line" /tmp/c.out || { cat /tmp/c.out >&2; fail "environment: $line"; }
    done
    lacks /tmp/c.out "HTTP_PROXY=" "no HTTP_PROXY"
    # The program's socket is its standard input and output; nothing else of
    # the server's (listeners, connections, the wait, files) is inherited.
    [ "$(grep -c '^fd .* -> socket:' /tmp/c.out)" = 2 ] || { grep '^fd ' /tmp/c.out >&2; fail "descriptors"; }
    grep -q '^fd 0 -> socket:' /tmp/c.out && grep -q '^fd 1 -> socket:' /tmp/c.out || fail "fds 0 and 1"
    lacks /tmp/c.out "eventpoll" "no descriptor of the wait"

    start_server -ports "$PORT" -root . -cgi_ext cgi
    curl -s -i "$url/cgi-bin/cat.cgi" --data-binary 'posted body' > /tmp/c.out
    same /tmp/c.out $'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nposted body' "POST reaches standard input"
    curl -s -i "$url/cgi-bin/s404.cgi" > /tmp/c.out
    same /tmp/c.out $'HTTP/1.1 404 OK\r\nStatus: 404\r\nContent-Type: text/plain\r\n\r\nnone' "Status line"
    curl -s -i "$url/cgi-bin/loc.cgi" > /tmp/c.out
    same /tmp/c.out $'HTTP/1.1 302 OK\r\nLocation: /elsewhere\r\n\r\n' "Location"
    curl -s "$url/cgi-bin/big.cgi" | cmp - /tmp/two.bin || fail "2 MiB output"
    curl -s -i "$url/cgi-bin/noexec.cgi" > /tmp/c.out
    same /tmp/c.out "$(E 500 'Error running CGI')"$'\n' "not executable"
    # A tab is white space between a header's name and value; another
    # control byte makes the header block invalid.
    curl -s -i "$url/cgi-bin/tab.cgi" > /tmp/c.out
    same /tmp/c.out $'HTTP/1.1 200 OK\r\nX:\ta\r\n\r\n' "a tab in the header block"
    curl -s -i "$url/cgi-bin/ctl.cgi" > /tmp/c.out
    same /tmp/c.out "$(E 500 'Bad headers sent')"$'\n' "a control byte in the header block"
    has /tmp/s.err "CGI script sent invalid headers: [" "its report"
    printf 'HEAD /cgi-bin/t.cgi HTTP/1.1\r\n\r\n' | raw --no-body
    same /tmp/r.out $'HTTP/1.1 501 Bad method \r\nContent-Type: text/plain\r\nContent-Length: 12\r\n\r\n' "HEAD"
    # A CGI reply with Content-Length keeps the connection: a 100-byte file follows.
    cat > /tmp/pipeline.py <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
s.sendall(sys.stdin.buffer.read())
s.settimeout(5)
data = b""
while data.count(b"\r\n\r\n") < 2 or not data.endswith(b"h" * 100):
    chunk = s.recv(65536)
    if not chunk:
        break
    data += chunk
sys.stdout.buffer.write(data)
PY
    printf 'POST /cgi-bin/len.cgi HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /h.txt HTTP/1.1\r\n\r\n' |
        /usr/bin/python3 /tmp/pipeline.py "$PORT" > /tmp/c.out
    has /tmp/c.out $'Content-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n' "the GET follows on the same connection"
    has /tmp/c.out "$(head -c 100 /dev/zero | tr '\0' 'h')" "the 100-byte file arrives whole"
    stop_server

    start_server -ports "$PORT" -root . -cgi_interp /usr/bin/perl
    curl -s "$url/cgi-bin/p.pl" > /tmp/c.out
    same /tmp/c.out "perl GET" "cgi_interp runs a .pl script"
}

# ------------------------------------------------------------------- SSI

case_server_side_includes() {
    mkdir -p /tmp/ss/dir && cd /tmp/ss || fail cd
    echo -n 'INC' > inc.html
    echo -n 'DIRA' > dir/a.html
    printf 'a<!--#include virtual="/inc.html" -->b' > virtual.shtml
    printf 'x<!--#include file="a.html" -->y' > dir/page.shtml
    for i in 1 2 3 4 5 6; do printf "L$i<!--#include virtual=\"n$((i + 1)).shtml\" -->" > "n$i.shtml"; done
    printf 'L7' > n7.shtml
    printf '[<!--#exec "echo%%20hi" -->]' > exec.shtml
    printf '<!--#if x -->A<!--#else -->B<!--#endif -->' > cond.shtml
    printf '<!--#echo var="x" -->|<!- text|<|' > other.shtml
    printf '%s' "<!--#$(head -c 600 /dev/zero | tr '\0' 'z')" > long.shtml
    printf 'q<!--#include virtual="/missing.html" -->r' > missing.shtml
    start_server -ports "$PORT" -root . -error_log /tmp/e.log
    local url="http://127.0.0.1:$PORT"
    curl -s "$url/virtual.shtml" > /tmp/c.out; same /tmp/c.out 'aINCb' "virtual include"
    curl -s "$url/dir/page.shtml" > /tmp/c.out; same /tmp/c.out 'xDIRAy' "file include"
    curl -s "$url/n1.shtml" > /tmp/c.out; same /tmp/c.out 'L1L2L3L4L5L6' "nesting stops at the sixth"
    has /tmp/s.err "ssi: #include: maximum nested level reached" "nesting report"
    curl -s "$url/exec.shtml" > /tmp/c.out; same /tmp/c.out $'[hi\n]' "exec"
    curl -s "$url/cond.shtml" > /tmp/c.out; same /tmp/c.out 'B' "if without a function"
    curl -s "$url/other.shtml" > /tmp/c.out; same /tmp/c.out '<!--#echo var="x" --|<!- text|<|' "unknown and plain text"
    curl -s "$url/long.shtml" > /tmp/c.out; same /tmp/c.out "$(<long.shtml)" "a long directive loses nothing"
    curl -s "$url/missing.shtml" > /tmp/c.out; same /tmp/c.out 'qr' "missing include"
    has /tmp/s.err "ssi: fopen(.//missing.html): No such file or directory" "its report"
    has /tmp/e.log "ssi: fopen(.//missing.html): No such file or directory" "in the error log too"
    printf 'HEAD /virtual.shtml HTTP/1.1\r\n\r\n' | raw --no-body
    has /tmp/r.out $'HTTP/1.1 200 OK\r\nDate: ' "HEAD"
    has /tmp/r.out $'\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n' "HEAD head"
}

# ---------------------------------------------------- configuration page

case_configuration_page() {
    mkdir -p /tmp/cp/list && cd /tmp/cp || fail cd
    touch list/f
    echo '{}' > list/x.json
    echo "u:example.com:$(md5 u:example.com:p)" > /tmp/admin.pw
    printf 'cfg_uri /admin\nprotect /admin=/tmp/admin.pw\n' > /tmp/cp.conf
    start_server --callbacks -ports "$PORT" /tmp/cp.conf
    local url="http://127.0.0.1:$PORT" auth=(--digest -u u:p)
    curl -s "${auth[@]}" "$url/admin" > /tmp/c.out
    has /tmp/c.out "<h1>SHTTPD v. 1.41</h1>" "title"
    has /tmp/c.out "<table border=1<tr>" "table"
    has /tmp/c.out "<td>auth_realm</td>" "options"
    has /tmp/c.out "name=v value='example.com'>" "auth_realm's value"
    has /tmp/c.out "<td>threads</td><td>Number of worker threads</td><input type=hidden name=o value='threads'><td><input type=text name=v value='1'>" "threads"
    [ "$(grep -o '<form method=post>' /tmp/c.out | wc -l)" = 22 ] || fail "22 options"
    curl -s "${auth[@]}" --data 'o=dir_list&v=no' "$url/admin" > /tmp/c.out
    has /tmp/c.out "<p style='color: green'>Saved: dir_list=no</p>" "saved"
    curl -s -i "$url/list/" > /tmp/c.out
    same /tmp/c.out "$(E 403 'Directory Listing Denied')"$'\n' "listings are denied from then on"
    # A value is set, then removed by an empty one.
    curl -s "${auth[@]}" --data 'o=mime_types&v=json%3Dapplication/json' "$url/admin" > /tmp/c.out
    has /tmp/c.out "name=o value='mime_types'><td><input type=text name=v value='json=application/json'>" "mime_types set"
    curl -s -I "$url/list/x.json" > /tmp/c.out
    has /tmp/c.out $'Content-Type: application/json\r' "the added media type applies"
    curl -s "${auth[@]}" --data 'o=mime_types&v=' "$url/admin" > /tmp/c.out
    has /tmp/c.out "name=o value='mime_types'><td><input type=text name=v value=''>" "an empty value removes mime_types"
    curl -s -I "$url/list/x.json" > /tmp/c.out
    has /tmp/c.out $'Content-Type: text/plain\r' "the built-in media types apply again"
    curl -s "${auth[@]}" --data 'o=aliases&v=%27%3Cb%3E%26' "$url/admin" > /tmp/c.out
    has /tmp/c.out "value='&#39;&lt;b&gt;&amp;'" "values are escaped"
    lacks /tmp/c.out "<b>&" "no raw markup"
    curl -s "${auth[@]}" --data 'o=nosuch&v=1' -i "$url/admin" > /tmp/c.out
    has /tmp/c.out "$(E 400 'Bad request')"$'\n' "unknown option"
    curl -s -i "$url/admin" > /tmp/c.out
    has /tmp/c.out "HTTP/1.1 401 Unauthorized" "the page is protected"
    curl -s "${auth[@]}" --data 'o=ports&v=8080' "$url/admin" > /tmp/c.out
    wait_until "$SERVER" 5 "port 8080" port_open 8080
    port_open "$PORT" && fail "8447 is still open"
    curl -s "${auth[@]}" --data 'o=cfg_uri&v=' "http://127.0.0.1:8080/admin" > /tmp/c.out
    curl -s -i "http://127.0.0.1:8080/echo" > /tmp/c.out
    same /tmp/c.out "$(E 404 'Not Found')"$'\n' "saving cfg_uri empties the registry"
    stop_server

    printf 'cfg_uri /admin\n' > /tmp/open.conf
    start_server --callbacks -ports "$PORT" /tmp/open.conf
    curl -s -i "$url/admin" > /tmp/c.out
    same /tmp/c.out "$(E 403 Forbidden)"$'\n' "without authorization"
    stop_server
    printf 'cfg_uri /admin\nprotect /admin=/tmp/admin.pw\nthreads 4\n' > /tmp/threads.conf
    start_server --callbacks -ports "$PORT" /tmp/threads.conf
    curl -s -i "${auth[@]}" --data 'o=dir_list&v=no' "$url/admin" > /tmp/c.out
    has /tmp/c.out "$(E 403 Forbidden)"$'\n' "no change while worker threads run"
}

# ------------------------------------------------------- user and inetd

case_user_switch() {
    mkdir -p /tmp/w && chown nobody /tmp/w && cd /tmp || fail cd
    PORT=80
    start_server --callbacks -ports 80 -uid nobody -access_log /tmp/w/a.log
    curl -s "http://127.0.0.1/echo" > /tmp/c.out
    has /tmp/c.out "method=GET" "port 80 is served"
    local uid gid
    uid=$(id -u nobody)
    gid=$(id -g nobody)
    grep -q "^Uid:[[:space:]]*$uid[[:space:]]*$uid[[:space:]]*$uid[[:space:]]*$uid$" "/proc/$SERVER/status" ||
        fail "user: $(grep Uid "/proc/$SERVER/status")"
    grep -q "^Gid:[[:space:]]*$gid[[:space:]]*$gid[[:space:]]*$gid[[:space:]]*$gid$" "/proc/$SERVER/status" ||
        fail "group: $(grep Gid "/proc/$SERVER/status")"
    [ "$(grep '^Groups:' "/proc/$SERVER/status" | tr -s ' \t' ' ')" = "Groups: $gid " ] ||
        fail "supplementary groups: $(grep Groups "/proc/$SERVER/status")"
    [ "$(stat -c %U /tmp/w/a.log)" = nobody ] || fail "a.log belongs to $(stat -c %U /tmp/w/a.log)"
    run "$T" -ports 81 -uid nosuchuser
    expect_rc 1 "unknown user"
    same /tmp/t.err $'set_uid: unknown user [nosuchuser]\n' "its message"
}

case_inetd_mode() {
    cd /tmp || fail cd
    /usr/bin/python3 - "$T" > /tmp/c.out 2>/tmp/c.err <<'PY'
import socket, subprocess, sys
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
client = socket.create_connection(listener.getsockname())
served, _ = listener.accept()
proc = subprocess.Popen([sys.argv[1], "--callbacks", "-inetd", "yes"], stdin=served, stderr=subprocess.PIPE)
served.close()
client.sendall(b"GET /throw HTTP/1.1\r\n\r\n")
reply = b""
while True:
    chunk = client.recv(65536)
    if not chunk:
        break
    reply += chunk
status = proc.wait(timeout=10)
sys.stdout.write(reply.decode() + "exit=%d\n" % status)
sys.stdout.write("stderr=[%s]\n" % proc.stderr.read().decode())
PY
    has /tmp/c.out "HTTP/1.1 500 Internal Error" "the request is answered"
    has /tmp/c.out "exit=0" "then the process exits 0"
    has /tmp/c.out "stderr=[]" "nothing reaches the inherited standard error"
}

run_case
