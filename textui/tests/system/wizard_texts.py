#!/usr/bin/python3
"""Checks of the wizard's pane against one language's catalogue texts (the
JSON of the test tool catalogue_texts), one process per page so that a page
costs one program start on a loaded machine:

    wizard_texts.py JSON page HEADER BOTTOM [VALUE]
        waits for the page whose first line is T(HEADER) (formatted with
        VALUE when given; "-" for no header check) and whose last non-empty
        lines are those of T(BOTTOM); the answer items of T(BOTTOM) ("N)",
        "(L)", "1)" and bracketed defaults such as "[N]") must be those of
        the English text, in the same order
    wizard_texts.py JSON message KEY FOLLOWING
        waits until the first line of T(KEY) stands on a line of its own,
        followed by the first line of T(FOLLOWING)
    wizard_texts.py JSON english-left
        fails when the pane's whole scrollback shows English where the
        language has its own text

Lines that the pane wraps are joined again; blanks at line ends are not
compared, as the pane does not keep them. Each wait fails after 10 s with the
screen.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "messages", "tests"))
import term  # noqa: E402
from catalogue_texts import CatalogueTexts  # noqa: E402

# An answer item: a capital or digit and ")" after anything but a Latin
# letter or digit (a line start, a blank, "(", the full-width "；" of the
# Chinese prompts), or a bracketed default of up to three characters.
ITEMS = re.compile(r"(?<![A-Za-z0-9])[A-Z0-9]\)|\[[^]]{1,3}\]")


def lines_of(text):
    return [line.rstrip() for line in text.split("\n") if line.strip()]


def joined_screen():
    """The screen with the lines that the pane wrapped joined again."""
    return term.tmux("capture-pane", "-p", "-J", "-t", term.SESSION)


def answer_items(line):
    return ITEMS.findall(line)


def page(texts, header_key, bottom_key, value=None):
    header = None
    if header_key != "-":
        header = texts.T(header_key)
        if value is not None:
            header = header.replace("%s", value, 1)
        header = lines_of(header)[0]
    bottom = lines_of(texts.T(bottom_key))

    def shown():
        screen = joined_screen()
        return (lines_of(screen)[-len(bottom):] == bottom and
                (header is None or screen.split("\n")[0].rstrip() == header))
    term.poll(shown, 10, "T(%s) on the first line and T(%s) at the end (%r)"
              % (header_key, bottom_key, bottom))
    english = lines_of(texts.english(bottom_key))
    if answer_items("\n".join(bottom)) != answer_items("\n".join(english)):
        sys.exit("answer items of %s: %r against the English %r" % (bottom_key, bottom, english))


def message(texts, key, following):
    first = lines_of(texts.T(key))[0]
    then = lines_of(texts.T(following))[0]

    def shown():
        screen = [line.strip() for line in joined_screen().split("\n")]
        return any(screen[i] == first and then in screen[i + 1:] for i in range(len(screen)))
    term.poll(shown, 10, "T(%s) followed by T(%s)" % (key, following))


def main(argv):
    texts = CatalogueTexts.load(argv[1])
    command, args = argv[2], argv[3:]
    if command == "page":
        page(texts, *args)
    elif command == "message":
        message(texts, *args)
    elif command == "english-left":
        left = texts.english_left(term.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", term.SESSION))
        if left:
            sys.exit("English left under %s: %s" % (texts.locale, left))
    else:
        sys.exit("wizard_texts.py: unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
