#ifndef ZIRADIZI_MESSAGES_TESTS_USAGE_PARSER_H
#define ZIRADIZI_MESSAGES_TESTS_USAGE_PARSER_H

// Reader of the usage text ("usage10", "usage20", "usage30", printed back to
// back by --help): its paragraphs, the option entries in them and every
// option it names, with the options the command-line parser accepts and the
// English group headings. The English layout test and the translation
// checker read the usage text through these same pieces.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace usage_parser {

// The long options of the command-line parser. The undocumented ones are
// accepted for compatibility only and have no entry in the help.
struct LongOption {
  const char* name;
  bool documented;
};

extern const LongOption kLongOptions[69];

// The English group headings in print order (the first line of a heading
// that runs over two lines).
extern const char* const kHeadings[12];

const char* const kPieceKeys[] = {"usage10", "usage20", "usage30"};

std::size_t indentOf(const std::string& line);

// One paragraph of a piece: the lines up to the next blank line.
struct Block {
  std::vector<std::string> headings;  // heading lines (one blank in) that open the paragraph
  std::vector<std::string> body;      // the other lines
};

// Splits a piece at its blank lines. Two blank lines in a row give an empty
// paragraph; text after the last blank line gives a last paragraph too.
std::vector<Block> paragraphs(const std::string& piece);

// Whether the paragraph is an option entry (its first body line is an option).
bool isEntry(const Block& block);

// The option lines of an entry: "--name", then " <argument>" or "[=<argument>]",
// then either nothing or the padding and the description. An option line
// ending in "," is followed by another name of the same option.
struct Entry {
  std::vector<std::string> options;
  std::size_t optionRows = 0;  // body rows holding option names
  std::size_t optionEnd = 0;   // where name and argument end on the last of them
  bool descriptionOnOptionLine = false;
};

Entry readEntry(const Block& block);

// Every "--name" in the text; "--a-(b|c)" names "--a-b" and "--a-c".
std::vector<std::string> namedOptions(const std::string& text);

// The screen columns a line takes: East Asian wide and full-width characters
// take two, every other character one.
std::size_t columns(const std::string& line);

// The column layout of the English usage text: headings one blank in,
// options four blanks in (two for the source group), descriptions from
// column 26 (on the option line when the option leaves room), notes at the
// left margin, examples four blanks in under their heading, a blank line
// after each entry and at the end of each piece. A language that keeps this
// layout gives its own words for the example headings and the note.
struct Layout {
  std::size_t maxColumns;
  std::vector<std::string> exampleHeadings;  // {"  Example:", "  Examples:"}
  std::string notePrefix;                    // "Note: "
};

// What in one piece breaks the layout, one line each.
std::vector<std::string> layoutFaults(const std::string& key, const std::string& piece,
                                      const Layout& layout);

}  // namespace usage_parser

#endif
