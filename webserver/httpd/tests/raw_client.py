#!/usr/bin/python3
"""The raw client of the embedded server's system cases.

    raw_client.py PORT [--no-body] [--tls] [--wait SECONDS] < REQUEST

Sends the bytes of standard input exactly, reads one reply by its framing
(Content-Length; none with --no-body or for 304; else up to the close) and
writes it to standard output. Standard error then gets "open" when the
connection stayed open for a further request (one more request is sent and
must be answered), else "closed".
"""
import socket
import ssl
import sys


def read_reply(sock, pending, no_body, timeout):
    sock.settimeout(timeout)
    data = pending
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return data, b"", True
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    head += b"\r\n\r\n"
    length = None
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    status = int(head.split(b" ")[1]) if head.startswith(b"HTTP/") else 0
    if no_body or status == 304:
        return head, rest, False
    if length is None:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return head + rest, b"", True
            rest += chunk
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            return head + rest, b"", True
        rest += chunk
    return head + rest[:length], rest[length:], False


def main():
    port = int(sys.argv[1])
    no_body = "--no-body" in sys.argv
    tls = "--tls" in sys.argv
    wait = 5.0
    if "--wait" in sys.argv:
        wait = float(sys.argv[sys.argv.index("--wait") + 1])
    request = sys.stdin.buffer.read()
    sock = socket.create_connection(("127.0.0.1", port))
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        sock = context.wrap_socket(sock)
    sock.sendall(request)
    try:
        reply, pending, closed = read_reply(sock, b"", no_body, wait)
    except socket.timeout:
        sys.stderr.write("timeout\n")
        return 2
    sys.stdout.buffer.write(reply)
    sys.stdout.flush()
    if closed:
        sys.stderr.write("closed\n")
        return 0
    try:
        sock.sendall(b"GET /nonexistent-probe HTTP/1.1\r\n\r\n")
        second, _, _ = read_reply(sock, pending, False, wait)
        sys.stderr.write("open\n" if second.startswith(b"HTTP/1.1 ") else "closed\n")
    except (OSError, socket.timeout):
        sys.stderr.write("closed\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
