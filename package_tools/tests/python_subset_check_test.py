#!/usr/bin/python3
"""The subset check refuses what the old interpreters lack and passes the
common subset: one row per construct, each run through the checker as a
file of its own."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "python_subset_check.py")

# (oldest interpreter, text, expected finding or None when it must pass)
ROWS = [
    ("2.4", "import sys\nsys.stdout.write('x\\n')\n", None),
    ("2.4", "try:\n    pass\nexcept ValueError:\n    e = __import__('sys').exc_info()[1]\n", None),
    ("2.4", "try:\n    try:\n        pass\n    except ValueError:\n        pass\nfinally:\n    pass\n", None),
    ("2.4", "x = [a for a in (1, 2)]\ny = dict([(1, 2)])\n", None),
    ("2.4", "x = sorted(set([2, 1]))\n", None),
    ("2.4", "x = sum(a for a in (1, 2))\n", None),
    ("2.4", "print('x')\n", "print"),
    ("2.4", "print 'x'\n", "not Python 3"),
    ("2.4", "with open('f') as f:\n    pass\n", "'with' statement"),
    ("2.4", "x = 1 if True else 2\n", "conditional expression"),
    ("2.4", "try:\n    pass\nexcept ValueError:\n    pass\nfinally:\n    pass\n", "both 'except' and 'finally'"),
    ("2.4", "try:\n    pass\nexcept ValueError as e:\n    pass\n", "'except ... as'"),
    ("2.4", "x = {1, 2}\n", "set literal"),
    ("2.4", "x = {a for a in (1,)}\n", "set comprehension"),
    ("2.4", "x = {a: a for a in (1,)}\n", "dict comprehension"),
    ("2.4", "x = '%s'.format(1)\n", "str.format"),
    ("2.4", "x = b'abc'\n", "bytes literal"),
    ("2.4", "def f():\n    x = 1\n    def g():\n        nonlocal x\n", "'nonlocal'"),
    ("2.4", "def f(a, *, b):\n    pass\n", "keyword-only arguments"),
    ("2.4", "x = any([1])\n", "built-in 'any'"),
    ("2.4", "x = all([1])\n", "built-in 'all'"),
    ("2.4", "x = next(iter([1]))\n", "built-in 'next'"),
    ("2.4", "x = bytes(1)\n", "built-in 'bytes'"),
    ("2.4", "x = format(1)\n", "built-in 'format'"),
    ("2.4", "x = 1 +\n", "not Python"),
    ("2.4", "f(*args)\nf(a, *args, **kw)\nx = {'a': 1}\n", None),
    ("2.4", "# -*- coding: utf-8 -*-\n# caf\u00e9\n", None),
    ("2.4", "# caf\u00e9\n", "non-ASCII text without a coding declaration"),
    ("2.4", "x = f'{1}'\n", "f-string"),
    ("2.4", "def f(a: int):\n    pass\n", "annotation"),
    ("2.4", "def f(a) -> int:\n    pass\n", "annotation"),
    ("2.4", "x: int = 1\n", "annotation"),
    ("2.4", "a, *b = [1, 2]\n", "starred assignment or display"),
    ("2.4", "x = [*a]\n", "starred assignment or display"),
    ("2.4", "x = {**a}\n", "'**' in a dict display"),
    ("2.4", "from . import x\n", "relative import"),
    ("2.2", "x = dict([(1, 2)])\n", None),
    ("2.2", "x = sum(a for a in (1, 2))\n", "generator expression"),
    ("2.2", "@staticmethod\ndef f():\n    pass\n", "decorator"),
    ("2.2", "x = set([1])\n", "built-in 'set'"),
    ("2.2", "x = sorted([1])\n", "built-in 'sorted'"),
    ("2.2", "x = enumerate([1])\n", "built-in 'enumerate'"),
    ("2.2", "x = sum([1])\n", "built-in 'sum'"),
    ("2.2", "x = isinstance('', basestring)\n", "built-in 'basestring'"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        for number, (oldest, text, expected) in enumerate(ROWS):
            path = os.path.join(directory, "row%d.py" % number)
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(text)
            run = subprocess.run([sys.executable, CHECK, "--oldest", oldest, path],
                                 capture_output=True, text=True)
            ok = (run.returncode == 0 and run.stdout == "") if expected is None else \
                (run.returncode == 1 and expected in run.stdout)
            if not ok:
                failures += 1
                sys.stdout.write("FAIL row %d (%s, %r): expected %r, got status %d: %s%s\n"
                                 % (number, oldest, text, expected, run.returncode,
                                    run.stdout, run.stderr[-300:]))
    sys.stdout.write("%d of %d rows failed\n" % (failures, len(ROWS)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
