#!/usr/bin/python3
"""Checks that a Python text the installer writes onto a server runs under
the old interpreters of the systems it serves as well as under Python 3.

    python_subset_check.py --oldest 2.4|2.2 FILE

Two checks, both must pass:
  1. FILE parses with the Python 2 grammar of lib2to3 (the one with the
     print statement), so Python 2 can read it at all;
  2. FILE parses as Python 3, and its syntax tree holds no construct or
     built-in that the oldest interpreter (2.4, or 2.2 for Red Hat releases
     before 5) lacks, nor one of the Python 3 constructs that the grammar
     of step 1 lets through (f-strings, annotations, starred targets and
     displays, relative imports); non-ASCII text needs a coding line.
Every finding is printed as FILE:LINE: what; the exit status is 1 when
there is one, 2 for a bad call.
"""

import ast
import re
import sys
import warnings

# Constructs and built-ins that Python 2.4 lacks.
BUILTINS_24 = {"any", "all", "next", "bytes", "format"}
# What 2.2 and 2.3 lack on top of that.
BUILTINS_22 = {"set", "sorted", "enumerate", "sum", "basestring"}


# A coding declaration, which Python 2 needs before any non-ASCII byte.
CODING_LINE = re.compile(rb"^[ \t\f]*#.*?coding[:=][ \t]*[-\w.]+")


def encoding_errors(path, raw):
    try:
        raw.decode("ascii")
    except UnicodeDecodeError:
        if not any(CODING_LINE.match(line) for line in raw.split(b"\n")[:2]):
            return ["%s: non-ASCII text without a coding declaration" % path]
    return []


def python2_grammar_errors(path, text):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from lib2to3 import pygram, pytree
        from lib2to3.pgen2 import driver, parse, tokenize
    parser = driver.Driver(pygram.python_grammar, convert=pytree.convert)
    try:
        parser.parse_string(text)
    except (parse.ParseError, tokenize.TokenError, IndentationError) as error:
        return ["%s: not Python 2: %s" % (path, error)]
    return []


class SubsetLint(ast.NodeVisitor):
    def __init__(self, path, oldest):
        self.path = path
        self.oldest = oldest
        self.findings = []

    def finding(self, node, what):
        self.findings.append("%s:%d: %s" % (self.path, getattr(node, "lineno", 0), what))

    def visit_With(self, node):
        self.finding(node, "'with' statement")
        self.generic_visit(node)

    def visit_IfExp(self, node):
        self.finding(node, "conditional expression")
        self.generic_visit(node)

    def visit_Try(self, node):
        if node.handlers and node.finalbody:
            self.finding(node, "one 'try' with both 'except' and 'finally'")
        self.generic_visit(node)

    def visit_ExceptHandler(self, node):
        if node.name is not None:
            self.finding(node, "'except ... as'")
        self.generic_visit(node)

    def visit_Set(self, node):
        self.finding(node, "set literal")
        self.generic_visit(node)

    def visit_SetComp(self, node):
        self.finding(node, "set comprehension")
        self.generic_visit(node)

    def visit_DictComp(self, node):
        self.finding(node, "dict comprehension")
        self.generic_visit(node)

    def visit_GeneratorExp(self, node):
        if self.oldest == "2.2":
            self.finding(node, "generator expression")
        self.generic_visit(node)

    def visit_JoinedStr(self, node):
        self.finding(node, "f-string")
        self.generic_visit(node)

    def visit_AnnAssign(self, node):
        self.finding(node, "annotation")
        self.generic_visit(node)

    def visit_Call(self, node):
        # f(*args) is old; a star anywhere else is Python 3's.
        self.visit(node.func)
        for argument in node.args:
            self.visit(argument.value if isinstance(argument, ast.Starred) else argument)
        for keyword in node.keywords:
            self.visit(keyword)

    def visit_Starred(self, node):
        self.finding(node, "starred assignment or display")
        self.generic_visit(node)

    def visit_Dict(self, node):
        if None in node.keys:
            self.finding(node, "'**' in a dict display")
        self.generic_visit(node)

    def visit_ImportFrom(self, node):
        if node.level:
            self.finding(node, "relative import")

    def visit_Nonlocal(self, node):
        self.finding(node, "'nonlocal'")

    def visit_Constant(self, node):
        if isinstance(node.value, bytes):
            self.finding(node, "bytes literal")

    def visit_Attribute(self, node):
        if node.attr == "format":
            self.finding(node, "str.format")
        self.generic_visit(node)

    def visit_Name(self, node):
        if node.id == "print":
            self.finding(node, "print")
        elif node.id in BUILTINS_24:
            self.finding(node, "built-in '%s'" % node.id)
        elif self.oldest == "2.2" and node.id in BUILTINS_22:
            self.finding(node, "built-in '%s'" % node.id)

    def check_function(self, node):
        if node.args.kwonlyargs:
            self.finding(node, "keyword-only arguments")
        arguments = node.args.posonlyargs + node.args.args + [node.args.vararg, node.args.kwarg]
        if node.returns or any(a is not None and a.annotation for a in arguments):
            self.finding(node, "annotation")
        if node.decorator_list and self.oldest == "2.2":
            self.finding(node, "decorator")
        self.generic_visit(node)

    visit_FunctionDef = check_function
    visit_AsyncFunctionDef = check_function

    def visit_ClassDef(self, node):
        if node.decorator_list:
            self.finding(node, "class decorator")
        self.generic_visit(node)


def main(argv):
    if len(argv) != 4 or argv[1] != "--oldest" or argv[2] not in ("2.4", "2.2"):
        sys.stderr.write("usage: python_subset_check.py --oldest 2.4|2.2 FILE\n")
        return 2
    oldest, path = argv[2], argv[3]
    with open(path, "rb") as stream:
        raw = stream.read()
    text = raw.decode("utf-8", "replace")
    findings = encoding_errors(path, raw) + python2_grammar_errors(path, text)
    try:
        tree = ast.parse(text, path)
    except SyntaxError as error:
        findings.append("%s:%s: not Python 3: %s" % (path, error.lineno, error.msg))
    else:
        lint = SubsetLint(path, oldest)
        lint.visit(tree)
        findings.extend(lint.findings)
    for line in findings:
        sys.stdout.write(line + "\n")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
