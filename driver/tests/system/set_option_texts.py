#!/usr/bin/python3
"""Checks the output of a translated installation run whose "--set-option"
values hold the mistakes of set_option_cli.sh (admin_email=bad,
webroot=relative/www, nosuch=1) against the language's catalogue texts (the
JSON of the test tool catalogue_texts):

    set_option_texts.py JSON STDOUT STDERR

The warning of the unknown setting on standard error and the refusal of each
refused value in the report on standard output are the language's texts,
filled in the English order of their values; the language has texts of its
own for them, and no English text of the catalogue shows anywhere.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "messages", "tests"))
from catalogue_texts import CatalogueTexts  # noqa: E402

# The error message that the fixture's build description declares for
# webroot, in English only: the product's text, not the catalogue's.
WEBROOT_MESSAGE = "The web root must be the full path of a directory, for example /var/www/vhosts."


def main():
    texts = CatalogueTexts.load(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        out = f.read()
    with open(sys.argv[3], encoding="utf-8") as f:
        err = f.read()
    problems = []
    for key in ("err_set_option_refused", "warn_set_option_undeclared"):
        if texts.T(key) == texts.english(key):
            problems.append("%s has no %s text" % (key, texts.locale))

    refused = texts.T("err_set_option_refused")
    report = "\n".join([
        refused % ("webroot", "tarvo", WEBROOT_MESSAGE + " - " + texts.T("param_path_not_full")),
        refused % ("admin_email", "tarvo", texts.T("err_not_email")),
    ])
    if "ERROR: " + report + "\n" not in out:
        problems.append("the report does not hold the refusals:\n" + report)
    warning = texts.T("warn_set_option_undeclared") % ("tarvo", "nosuch")
    if warning + "\n" not in err:
        problems.append("standard error does not hold the warning:\n" + warning)
    for piece in texts.english_left(out + "\n" + err):
        problems.append("English left: " + piece)

    if problems:
        sys.stderr.write("--- standard output:\n%s--- standard error:\n%s" % (out, err))
        sys.stderr.write("\n".join(problems) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
