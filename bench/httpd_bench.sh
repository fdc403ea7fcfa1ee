#!/bin/bash
# The embedded HTTP server beside Debian's lighttpd (1.4.69, fetched with
# "apt-get download" into the build directory and unpacked there, never
# installed), each measured in the same run, one server at a time, inside
# the sandbox (only its loopback is used). The server runs pinned to core 0,
# wrk on cores 1 and 2. A timed script run by hand, not a test:
#
#   bench/httpd_bench.sh BUILD_DIR
#
# best with an optimised build directory (-DCMAKE_BUILD_TYPE=Release). The
# table it prints:
#   1. keep-alive, plain: a 1 KiB file, wrk -t2 -c32 -d10s (req/s, p50, p99)
#   2. row 1 with 1,000 idle connections open (httpd_idle_clients)
#   3. row 1 with "-threads 4" (ours only, not pinned)
#   4. a new connection per request ("Connection: close")
#   5. keep-alive over TLS (RSA 2048)
#   6. full TLS handshakes (openssl s_time -new -time 5)
#   7. one registered callback, a 1 KiB reply, connection per request (ours)
#   8. RSS: at start; 1,000 idle plain; 1,000 idle TLS; 1,000 that each
#      fetched a 1 MiB file and went idle; after all closed

set -u

if [ "${1:-}" != --inside ]; then
    [ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
    build=$(cd "$1" && pwd) || exit 2
    source_dir=$(cd "$(dirname "$0")/.." && pwd)
    for program in webserver/httpd/httpd_test_server bench/httpd_idle_clients; do
        [ -x "$build/$program" ] || { echo "$0: no $build/$program (build it first)" >&2; exit 2; }
    done
    command -v wrk >/dev/null || { echo "$0: wrk is missing (scripts/install-deps)" >&2; exit 2; }
    work=$build/bench-httpd
    if [ ! -x "$work/root/usr/sbin/lighttpd" ]; then
        rm -rf "$work" && mkdir -p "$work/root" || exit 2
        (cd "$work" && apt-get download lighttpd lighttpd-mod-openssl) >/dev/null || exit 2
        for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root" || exit 2; done
    fi
    ZIRADIZI_BUILD_DIR=$build exec "$source_dir/tests/sandbox/run-in-sandbox" \
        "$source_dir/bench/httpd_bench.sh" --inside "$build" "$work"
fi

BUILD=$2
WORK=$3
T=$BUILD/webserver/httpd/httpd_test_server
IDLE=$BUILD/bench/httpd_idle_clients
LIGHTTPD=$WORK/root/usr/sbin/lighttpd
MODULES=$WORK/root/usr/lib/lighttpd
PORT=8447
DOC=/tmp/doc
SERVER=

fail() {
    echo "httpd_bench.sh: $*" >&2
    [ -z "$SERVER" ] || kill "$SERVER" 2>/dev/null
    exit 1
}

ulimit -n 16384
mkdir -p "$DOC" && cd /tmp || fail "no /tmp"
head -c 1024 /dev/zero | tr '\0' 'k' > "$DOC/file1k"
head -c 1048576 /dev/urandom > "$DOC/big"
openssl req -x509 -sha256 -newkey rsa:2048 -nodes -keyout /tmp/key.pem -out /tmp/cert.pem \
    -subj /CN=localhost -days 30 >/dev/null 2>&1 && cat /tmp/key.pem /tmp/cert.pem > /tmp/server.pem ||
    fail "certificate"

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; }

wait_port() {
    local tries=0
    until port_open; do
        tries=$((tries + 1))
        [ $tries -le 500 ] || fail "the server does not answer on $PORT"
        sleep 0.01
    done
}

# start_ours [tls] [unpinned] [ARG...]
start_ours() {
    local ports=$PORT pin=(taskset -c 0)
    if [ "${1:-}" = tls ]; then ports=${PORT}s; shift; fi
    if [ "${1:-}" = unpinned ]; then pin=(); shift; fi
    "${pin[@]}" "$T" --callbacks-only --callbacks -ports "$ports" -ssl_cert /tmp/server.pem -root "$DOC" "$@" \
        >/tmp/ours.log 2>&1 &
    SERVER=$!
    wait_port
}

start_lighttpd() {
    local tls=${1:-}
    {
        echo "server.document-root = \"$DOC\""
        echo "server.port = $PORT"
        echo "server.max-keep-alive-requests = 100000"
        echo "server.max-keep-alive-idle = 300"
        echo "server.max-fds = 16384"
        echo "server.max-connections = 8192"
        echo "server.errorlog = \"/tmp/lighttpd.err\""
        if [ "$tls" = tls ]; then
            echo 'server.modules += ("mod_openssl")'
            echo 'ssl.engine = "enable"'
            echo 'ssl.pemfile = "/tmp/server.pem"'
        fi
    } > /tmp/lighttpd.conf
    taskset -c 0 "$LIGHTTPD" -D -f /tmp/lighttpd.conf -m "$MODULES" >/tmp/lighttpd.out 2>&1 &
    SERVER=$!
    wait_port
}

stop() {
    kill -TERM "$SERVER" 2>/dev/null
    wait "$SERVER" 2>/dev/null
    SERVER=
    sleep 0.2
}

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$SERVER/status"; }

# wrk_row URL [wrk options]: "req/s p50 p99"
wrk_row() {
    local url=$1
    shift
    taskset -c 1,2 wrk -t2 -c32 -d10s --latency "$@" "$url" > /tmp/wrk.out 2>&1 || fail "wrk: $(cat /tmp/wrk.out)"
    awk '/^Requests\/sec:/ { rps = $2 } / 50% / { p50 = $2 } / 99% / { p99 = $2 }
         END { printf "%s %s %s", rps, p50, p99 }' /tmp/wrk.out
}

s_time_row() {
    taskset -c 1 openssl s_time -connect "127.0.0.1:$PORT" -new -time 5 > /tmp/s_time.out 2>&1
    awk '/connections in [0-9]+ real seconds/ { for (i = 1; i <= NF; i++) if ($i == "connections") n = $(i - 1);
         for (i = 1; i <= NF; i++) if ($i == "real") t = $(i - 1) } END { if (t > 0) printf "%.0f", n / t }' /tmp/s_time.out
}

# with_idle N [--tls] [--get PATH] -- COMMAND...: runs COMMAND while N idle
# clients hold their connections.
with_idle() {
    local args=()
    while [ "$1" != -- ]; do args+=("$1"); shift; done
    shift
    coproc IDLE_CLIENTS { exec "$IDLE" "${args[@]}"; }
    local line
    read -r line <&"${IDLE_CLIENTS[0]}" || fail "idle clients: no start"
    [ "$line" = ready ] || fail "idle clients: $line"
    "$@"
    eval "exec ${IDLE_CLIENTS[1]}>&-"
    wait "$IDLE_CLIENTS_PID" 2>/dev/null
}

memory_rows() {
    local start=$1
    m_start=$(rss)
    m_plain=$(with_idle 1000 "$PORT" -- rss)
    sleep 0.3
    stop
    $start tls
    m_tls_start=$(rss)
    m_tls=$(with_idle 1000 "$PORT" --tls -- rss)
    sleep 0.3
    stop
    $start
    m_fetched=$(with_idle 1000 "$PORT" --get /big -- rss)
    sleep 0.5
    m_closed=$(rss)
    stop
}

measure() {
    local who=$1 start=$2
    $start
    eval "${who}_r1=\"$(wrk_row "http://127.0.0.1:$PORT/file1k")\""
    eval "${who}_r2=\"$(with_idle 1000 "$PORT" -- wrk_row "http://127.0.0.1:$PORT/file1k")\""
    eval "${who}_r4=\"$(wrk_row "http://127.0.0.1:$PORT/file1k" -H 'Connection: close')\""
    stop
    $start tls
    eval "${who}_r5=\"$(wrk_row "https://127.0.0.1:$PORT/file1k")\""
    eval "${who}_r6=\"$(s_time_row)\""
    stop
    $start
    memory_rows "$start"
    eval "${who}_m=\"$m_start $m_plain $m_tls $m_fetched $m_closed\""
}

measure ours start_ours
start_ours unpinned -threads 4
ours_r3=$(wrk_row "http://127.0.0.1:$PORT/file1k")
stop
start_ours
ours_r7=$(wrk_row "http://127.0.0.1:$PORT/kib" -H 'Connection: close')
stop
measure lighttpd start_lighttpd

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

row() {
    local name=$1 o=$2 l=$3
    read -r orps op50 op99 <<<"$o"
    read -r lrps lp50 lp99 <<<"${l:-- - -}"
    printf '| %s | %s | %s / %s | %s | %s / %s | %s |\n' "$name" "$orps" "$op50" "$op99" "$lrps" "$lp50" "$lp99" \
        "$(ratio "$orps" "$lrps")"
}

echo
echo "Embedded HTTP server and lighttpd $(basename "$(ls "$WORK"/lighttpd_*.deb)" | sed 's/lighttpd_//; s/_.*//'), $(nproc) cores"
echo
echo "| Row | ours req/s | ours p50 / p99 | lighttpd req/s | lighttpd p50 / p99 | ratio |"
echo "|---|---|---|---|---|---|"
row "1. keep-alive, plain" "$ours_r1" "$lighttpd_r1"
row "2. row 1 with 1,000 idle" "$ours_r2" "$lighttpd_r2"
row "3. row 1 with -threads 4" "$ours_r3" ""
row "4. connection per request" "$ours_r4" "$lighttpd_r4"
row "5. keep-alive, TLS" "$ours_r5" "$lighttpd_r5"
printf '| 6. full TLS handshakes (/s) | %s | | %s | | %s |\n' "$ours_r6" "$lighttpd_r6" "$(ratio "$ours_r6" "$lighttpd_r6")"
row "7. callback, connection per request" "$ours_r7" ""
read -r a b c d e <<<"$ours_m"
read -r f g h i j <<<"$lighttpd_m"
echo
echo "| 8. RSS (KiB) | at start | 1,000 idle plain | 1,000 idle TLS | 1,000 after 1 MiB each | all closed |"
echo "|---|---|---|---|---|---|"
echo "| ours | $a | $b | $c | $d | $e |"
echo "| lighttpd | $f | $g | $h | $i | $j |"
echo
echo "Row 2 / row 1 (ours): $(ratio "$(cut -d' ' -f1 <<<"$ours_r2")" "$(cut -d' ' -f1 <<<"$ours_r1")")"
