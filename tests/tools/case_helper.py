#!/usr/bin/python3
"""The long-lived helper of a system case: one Python process answers the
case's many small steps (a request to the web back end, a look at the
terminal, a question about an answer document, a page of the web server)
instead of one interpreter started for each.

Requests come on standard input: a line with the number of words, then the
words, each ended by a NUL byte. The first word names the step:

    webui ARG...               webui_client.py ARG...
    term ARG...                term.py ARG... (textui/tests/system/term.py)
    xml FILE EXPRESSION [ARG]  the Python EXPRESSION over the root `r` of
                               the document FILE (ElementTree), printed;
                               ARG is sys.argv[3] for the expression
    holds FILE TEXT            status 0 when TEXT (which may span lines) is
                               part of the file, else 1
    count FILE TEXT            how many lines of the file hold TEXT
    has_line FILE LINE         status 0 when a line of the file is LINE
    http_get PATH [SESSION]    GET of PATH from the web server on port 8447
                               (plain HTTP), with the cookie
                               "sessionID=SESSION" when given: the status
                               code on the first line, then the body

Each answer on standard output is a line "STATUS LENGTH", then LENGTH bytes:
what the step printed, byte for byte, and the exit status it would have had
as a program of its own. What it writes to standard error goes to the
helper's standard error, the case's. The helper ends at the end of its
input, when the case's shell has ended.

    case_helper.py SOURCE_DIR                 serves requests
    case_helper.py SOURCE_DIR --once STEP ARG...  runs one step
"""

import contextlib
import http.client
import importlib.util
import io
import os
import sys
import traceback
import xml.etree.ElementTree as ET

# The modules it loads from the source tree leave no compiled copies there.
sys.dont_write_bytecode = True

SOURCE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "tools"))
import webui_client  # noqa: E402

_modules = {}


def _term():
    """term.py, loaded once on first use."""
    if "term" not in _modules:
        path = os.path.join(SOURCE, "textui", "tests", "system", "term.py")
        spec = importlib.util.spec_from_file_location("term", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        _modules["term"] = module
    return _modules["term"]


def step_webui(args):
    return webui_client.main(args)


def step_term(args):
    return _term().main(["term.py"] + args)


def step_xml(args):
    path, expression = args[0], args[1]
    argument = args[2] if len(args) > 2 else ""
    r = ET.parse(path).getroot()
    saved = sys.argv
    sys.argv = ["-c", path, expression, argument]
    try:
        print(eval(expression, {"sys": sys, "ET": ET}, {"r": r}))
    finally:
        sys.argv = saved
    return 0


def _content(path):
    """The file's bytes without NUL bytes (as a shell variable holds them);
    None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            return f.read().replace(b"\0", b"")
    except OSError:
        return None


def _bytes(word):
    return word.encode("utf-8", "surrogateescape")


def step_holds(args):
    content = _content(args[0])
    return 0 if content is not None and _bytes(args[1]) in content else 1


def _lines(content):
    lines = content.split(b"\n")
    return lines[:-1] if lines and lines[-1] == b"" else lines


def step_count(args):
    content = _content(args[0])
    text = _bytes(args[1])
    print(0 if content is None else sum(1 for line in _lines(content) if text in line))
    return 0


def step_has_line(args):
    content = _content(args[0])
    return 0 if content is not None and _bytes(args[1]) in _lines(content) else 1


def step_http_get(args):
    connection = http.client.HTTPConnection("127.0.0.1", 8447, timeout=20)
    session = args[1] if len(args) > 1 else ""
    headers = {"Cookie": "sessionID=" + session} if session else {}
    try:
        connection.request("GET", args[0], headers=headers)
        answer = connection.getresponse()
        print(answer.status)
        print(answer.read().decode("utf-8", "replace"))
    finally:
        connection.close()
    return 0


STEPS = {"webui": step_webui, "term": step_term, "xml": step_xml, "http_get": step_http_get,
         "holds": step_holds, "count": step_count, "has_line": step_has_line}


def run_step(words):
    """Runs one step as its program would run: its output and exit status."""
    out = io.TextIOWrapper(io.BytesIO(), encoding="utf-8", errors="surrogateescape",
                           write_through=True)
    status = 0
    with contextlib.redirect_stdout(out):
        try:
            step = STEPS.get(words[0]) if words else None
            if step is None:
                sys.stderr.write("case_helper.py: unknown step %r\n" % (words[:1],))
                status = 2
            else:
                status = step(words[1:]) or 0
        except SystemExit as end:
            if end.code is None:
                status = 0
            elif isinstance(end.code, int):
                status = end.code
            else:
                sys.stderr.write("%s\n" % end.code)
                status = 1
        except Exception:  # a program of its own would end with the trace
            traceback.print_exc()
            status = 1
        out.flush()
    sys.stderr.flush()
    return status, out.buffer.getvalue()


def read_request(source):
    """The words of the next request; None at the end of the input."""
    line = source.readline()
    if not line:
        return None
    count = int(line)
    words = []
    for _ in range(count):
        word = bytearray()
        while True:
            byte = source.read(1)
            if not byte:
                return None
            if byte == b"\0":
                break
            word += byte
        words.append(word.decode("utf-8", "surrogateescape"))
    return words


def main():
    source, sink = sys.stdin.buffer, sys.stdout.buffer
    if len(sys.argv) > 2 and sys.argv[2] == "--once":
        status, output = run_step(sys.argv[3:])
        sink.write(output)
        return status
    while True:
        words = read_request(source)
        if words is None:
            return 0
        status, output = run_step(words)
        sink.write(b"%d %d\n" % (status, len(output)) + output)
        sink.flush()


if __name__ == "__main__":
    sys.exit(main())
