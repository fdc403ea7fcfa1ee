"""The catalogue texts of one language for the system tests that read
translated pages, as the test tool `catalogue_texts` prints them from the
linked tables (never a copy of a table).

    texts = CatalogueTexts.of(build_dir, "it")   # runs the tool
    texts = CatalogueTexts.load(path)           # its output saved in a file
    texts.T("hello_page_hdr"); texts.english("hello_page_hdr")
    texts.english_left(shown_text)   # English phrases shown in place of a translation
"""

import json
import os
import re
import subprocess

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
