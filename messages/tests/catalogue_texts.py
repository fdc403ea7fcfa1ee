#!/usr/bin/python3
"""The catalogue texts of one language for the system tests that read
translated pages, as the test tool `catalogue_texts` prints them from the
linked tables (never a copy of a table).

As a module:
    texts = CatalogueTexts.of(build_dir, "it")   # runs the tool
    texts.T("hello_page_hdr"); texts.english("hello_page_hdr")
    texts.english_left(shown_text)   # English lines shown in place of a translation

From a shell (JSON: the tool's output saved in a file):
    catalogue_texts.py JSON text KEY           T(KEY), as it is
    catalogue_texts.py JSON line KEY first|last   the first or last non-empty
                                               line of T(KEY), trailing blanks cut
    catalogue_texts.py JSON pattern KEY first|last   that line as a regular
                                               expression anchored at a line start
    catalogue_texts.py JSON english-left FILE  prints every English line that FILE
                                               shows where the language has its
                                               own text; status 1 when any
"""

import json
import os
import re
import subprocess
import sys

# A piece of an English text counts when it is long enough to be a phrase of
# its own: shorter pieces ("Tarvo", "OK", "%s Mb") may stand in any language.
MIN_PIECE = 12
# Texts are cut into pieces at values, markup and line breaks: the pieces are
# what a screen or a page shows of the text verbatim.
PIECE_BREAKS = re.compile(r"%s|<[^>]*>|\\n|\n|&nbsp;")


def _blanks(text):
    return " ".join(text.split())


class CatalogueTexts:
    def __init__(self, dump):
        self.locale = dump["locale"]
        self.texts = dump["texts"]
        self.englishTexts = dump["english"]
        self._pieces = None

    @classmethod
    def of(cls, build, code):
        tool = os.path.join(build, "messages", "catalogue_texts")
        result = subprocess.run([tool, code], stdout=subprocess.PIPE, check=True)
        return cls(json.loads(result.stdout.decode("utf-8")))

    @classmethod
    def load(cls, path):
        with open(path, encoding="utf-8") as f:
            return cls(json.load(f))

    def T(self, key):
        if key not in self.texts:
            raise KeyError("no catalogue key " + key)
        return self.texts[key]

    def english(self, key):
        return self.englishTexts[key]

    def english_pieces(self):
        """The pieces of English texts of the keys that the language
        translates, less those that a text of the language holds as well."""
        if self._pieces is None:
            shown = "\n".join(_blanks(text) for text in self.texts.values())
            pieces = set()
            for key, english in self.englishTexts.items():
                if self.texts[key] == english:
                    continue
                for piece in PIECE_BREAKS.split(english):
                    piece = _blanks(piece).strip(" :;,.()[]")
                    if (len(piece) >= MIN_PIECE and " " in piece
                            and re.search("[A-Za-z]{3}", piece) and piece not in shown):
                        pieces.add(piece)
            self._pieces = sorted(pieces)
        return self._pieces

    def english_left(self, shown_text):
        """The English pieces that shown_text holds (blanks compared as
        single blanks)."""
        shown = _blanks(shown_text)
        return [piece for piece in self.english_pieces() if piece in shown]


def _line(text, which):
    lines = [line.rstrip() for line in text.split("\n") if line.strip()]
    if not lines:
        raise SystemExit("the text has no line")
    return lines[0] if which == "first" else lines[-1]


def main(argv):
    texts = CatalogueTexts.load(argv[1])
    command, args = argv[2], argv[3:]
    if command == "text":
        sys.stdout.write(texts.T(args[0]))
    elif command == "line":
        print(_line(texts.T(args[0]), args[1]))
    elif command == "pattern":
        print("^ *" + re.escape(_line(texts.T(args[0]), args[1]).strip()))
    elif command == "english-left":
        with open(args[0], encoding="utf-8", errors="replace") as f:
            left = texts.english_left(f.read())
        for piece in left:
            print("English left: " + piece)
        return 1 if left else 0
    else:
        raise SystemExit("catalogue_texts.py: unknown command " + command)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
