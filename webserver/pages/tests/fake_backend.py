#!/usr/bin/python3
"""A stand-in for the installer's web back end, for the front end's tests.

    fake_backend.py --scenario FILE --record FILE [--socket PATH] [--answers DIR]

Listens on the back end's Unix socket (default /tmp/zizezore_dezad_erirez,
a stale socket file is removed first) and serves one connection at a time
with the back end's framing: a request is its length in decimal, a line
feed and the document; the answer is sent the same way and the connection
closed.

The scenario is a JSON object: command name -> list of answers. Each request
takes the next answer of its command; the last one repeats. The key "*"
answers any command that has no entry of its own. An answer is
  - an XML text (it starts with "<"),
  - "!close": the connection is closed without an answer,
  - "!garbage": bytes that are no frame,
  - "!empty": a frame of zero bytes,
  - "!delay:SECONDS:ANSWER": the answer after a pause,
  - else a file name under --answers (default: the "answers" folder beside
    this program).
The scenario file is read again for every request; when its text changes,
every command starts again at its first answer. A command without any
answer gets "!close".

Every request is appended to the record file exactly as received, framed
as "<length>\\n<document>", so the tests can read back the exact bytes.
"""

import argparse
import json
import os
import re
import socket
import sys
import time

COMMAND = re.compile(rb'<command\s+value="([^"]*)"')


def read_request(connection):
    data = b""
    while b"\n" not in data:
        chunk = connection.recv(65536)
        if not chunk:
            return None
        data += chunk
    header, _, body = data.partition(b"\n")
    length = int(header.strip())
    while len(body) < length:
        chunk = connection.recv(65536)
        if not chunk:
            return None
        body += chunk
    return body[:length]


class Scenario:
    def __init__(self, path, answers):
        self.path = path
        self.answers = answers
        self.text = None
        self.table = {}
        self.position = {}

    def next_answer(self, command):
        with open(self.path, encoding="utf-8") as f:
            text = f.read()
        if text != self.text:
            self.text = text
            self.table = json.loads(text)
            self.position = {}
        key = command if command in self.table else "*"
        answers = self.table.get(key) or ["!close"]
        index = self.position.get(key, 0)
        self.position[key] = index + 1
        return answers[min(index, len(answers) - 1)]

    def body(self, answer):
        if answer.startswith("<"):
            return answer.encode("utf-8")
        with open(os.path.join(self.answers, answer), "rb") as f:
            return f.read()


def serve(args):
    if os.path.lexists(args.socket):
        os.unlink(args.socket)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(args.socket)
    listener.listen(16)
    scenario = Scenario(args.scenario, args.answers)
    while True:
        connection, _ = listener.accept()
        with connection:
            request = read_request(connection)
            if request is None:
                continue
            with open(args.record, "ab") as record:
                record.write(str(len(request)).encode() + b"\n" + request)
            match = COMMAND.search(request)
            command = match.group(1).decode("utf-8", "replace") if match else ""
            answer = scenario.next_answer(command)
            while answer.startswith("!delay:"):
                _, seconds, answer = answer.split(":", 2)
                time.sleep(float(seconds))
            if answer == "!close":
                continue
            if answer == "!garbage":
                connection.sendall(b"this is no frame at all")
                continue
            body = b"" if answer == "!empty" else scenario.body(answer)
            connection.sendall(str(len(body)).encode() + b"\n" + body)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", default="/tmp/zizezore_dezad_erirez")
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--answers", default=os.path.join(here, "answers"))
    serve(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
