// Layout checks of the English usage text ("usage10", "usage20", "usage30").
//
// The three pieces are printed back to back by --help, and every translation
// mirrors their line structure, so the structure is checked here rather than
// the wording: group headings, option and description columns, blank lines
// between entries, where the pieces split, and that every option the text
// names is one the command-line parser accepts.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "messages/english_tables.h"

namespace {

// The long options of the command-line parser. The undocumented ones are
// accepted for compatibility only and have no entry in the help.
struct LongOption {
  const char* name;
  bool documented;
};

const LongOption kLongOptions[] = {
    {"source-type", false},
    {"source", true},
    {"target", true},
    {"add-source", true},
    {"disable-tarvo-sys-updates", true},
    {"proxy-host", true},
    {"proxy-port", true},
    {"proxy-user", true},
    {"proxy-password", true},
    {"query-status", true},
    {"check-updates", true},
    {"show-all-releases", true},
    {"show-os-list", true},
    {"show-releases", true},
    {"show-installation-types", true},
    {"show-components", true},
    {"show-options", true},
    {"show-packages", true},
    {"show-additional-source-types", true},
    {"show-additional-sources", true},
    {"enable-feedback", true},
    {"disable-feedback", true},
    {"mirror-os", true},
    {"installation-type", true},
    {"install-component", true},
    {"install-everything", true},
    {"upgrade-installed-components", true},
    {"select-product-id", true},
    {"set-option", true},
    {"select-release-id", true},
    {"select-release-latest", true},
    {"select-release-current", true},
    {"enable-xml-output", true},
    {"override-os-name", true},
    {"override-os-vendor", true},
    {"override-os-version", true},
    {"override-os-arch", true},
    {"override-environment", true},
    {"install-system-only", true},
    {"allow-kernel-install", true},
    {"disable-major-updates", true},
    {"upgrade-system-packages", true},
    {"use-existing-ports", true},
    {"no-cvsup", false},
    {"supfile-or-url", false},
    {"cvsup-host", true},
    {"web-interface", true},
    {"ssl-cert", true},
    {"without-ssl", true},
    {"console-interface", true},
    {"disable-browser", true},
    {"with-ssl", true},
    {"service-mode", true},
    {"reinstall-patch", true},
    {"skip-patch", true},
    {"no-clear", true},
    {"truncate-log", true},
    {"separate-logs", true},
    {"no-daemon", true},
    {"notify-email", true},
    {"version", true},
    {"print-version-of-this-binary", true},
    {"set-user-interaction-mode", true},
    {"skip-cleanup", true},
    {"disable-self-upgrade", true},
    {"usage", true},
    {"help", true},
    {"debug", true},
    {"no-space-check", true},
};

// The group headings in print order (the first line of a heading that runs
// over two lines).
const char* const kHeadings[] = {
    "Product and operating system updates source:",
    "Proxy server options:",
    "Select a product version:",
    "Options for selecting components:",
    "Installer options:",
    "Use the following options for selecting and installing packages,",
    "Options for interaction with other software:",
    "FreeBSD specific options:",
    "Override operating system detection results:",
    "Interactive user interface options:",
    "Feedback control options:",
    "General options:",
};

// The options of the first group stand two blanks in; all others four.
const std::set<std::string> kSourceGroupOptions = {"--source", "--disable-tarvo-sys-updates",
                                                   "--add-source"};

const std::size_t kDescriptionIndent = 25;  // descriptions begin in column 26
const std::size_t kMaxWidth = 80;

const char* const kPieceKeys[] = {"usage10", "usage20", "usage30"};

const char kBeginning[] =
    "Usage: zedeviduv_ozozirovi [OPTIONS]\n"
    "\n"
    " Product and operating system updates source:\n"
    "  --source <URL or absolute path to .inf3 file>\n";

std::string usagePiece(const char* key) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < english_general.size; ++i) {
    const MessageEntry& entry = english_general.entries[i];
    if (std::strcmp(entry.key, key) == 0) found.emplace_back(entry.text, entry.length);
  }
  EXPECT_EQ(1u, found.size()) << key;
  return found.empty() ? std::string() : found.front();
}

std::size_t indentOf(const std::string& line) {
  const std::size_t pos = line.find_first_not_of(' ');
  return pos == std::string::npos ? line.size() : pos;
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// One paragraph of a piece: the lines up to the next blank line.
struct Block {
  std::vector<std::string> headings;  // heading lines that open the paragraph
  std::vector<std::string> body;      // the other lines
};

// Splits a piece at its blank lines. Two blank lines in a row give an empty
// paragraph; text after the last blank line gives a last paragraph too.
std::vector<Block> paragraphs(const std::string& piece) {
  std::vector<Block> blocks(1);
  std::size_t start = 0;
  while (start < piece.size()) {
    std::size_t end = piece.find('\n', start);
    if (end == std::string::npos) end = piece.size();
    const std::string line = piece.substr(start, end - start);
    start = end + 1;
    Block& current = blocks.back();
    if (line.empty()) {
      blocks.emplace_back();
    } else if (indentOf(line) == 1 && current.body.empty()) {
      current.headings.push_back(line.substr(1));
    } else {
      current.body.push_back(line);
    }
  }
  if (blocks.back().headings.empty() && blocks.back().body.empty()) blocks.pop_back();
  return blocks;
}

bool isEntry(const Block& block) {
  return !block.body.empty() &&
         block.body.front().compare(indentOf(block.body.front()), 2, "--") == 0;
}

// Reads "--name" at `pos`; returns the position after the name.
std::size_t readOptionName(const std::string& text, std::size_t pos, std::string& name) {
  std::size_t end = text.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", pos + 2);
  if (end == std::string::npos) end = text.size();
  name = text.substr(pos, end - pos);
  return end;
}

// The option lines of an entry: "--name", then " <argument>" or "[=<argument>]",
// then either nothing or the padding and the description. An option line
// ending in "," is followed by another name of the same option.
struct Entry {
  std::vector<std::string> options;
  std::size_t optionRows = 0;  // body rows holding option names
  std::size_t optionEnd = 0;   // where name and argument end on the last of them
  bool descriptionOnOptionLine = false;
};

Entry readEntry(const Block& block) {
  Entry entry;
  while (entry.optionRows < block.body.size()) {
    const std::string& line = block.body[entry.optionRows++];
    std::string name;
    std::size_t end = readOptionName(line, indentOf(line), name);
    entry.options.push_back(name);
    if (line.compare(end, 2, " <") == 0 || line.compare(end, 3, "[=<") == 0) {
      end = line.find('>', end);
      end = end == std::string::npos ? line.size() : end + 1;
      if (end < line.size() && line[end] == ']') ++end;
    }
    entry.optionEnd = end;
    if (line.size() == end + 1 && line[end] == ',') continue;
    entry.descriptionOnOptionLine = line.size() > end;
    break;
  }
  return entry;
}

struct Usage {
  std::string text;                                  // the three pieces back to back
  std::map<std::string, std::string> raw;            // by key
  std::map<std::string, std::vector<Block>> pieces;  // by key
};

Usage readUsage() {
  Usage usage;
  for (const char* key : kPieceKeys) {
    const std::string piece = usagePiece(key);
    usage.text += piece;
    usage.raw[key] = piece;
    usage.pieces[key] = paragraphs(piece);
  }
  return usage;
}

// Every "--name" in the text; "--a-(b|c)" names "--a-b" and "--a-c".
std::vector<std::string> namedOptions(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t pos = text.find("--"); pos != std::string::npos;
       pos = text.find("--", pos + 2)) {
    std::string name;
    const std::size_t end = readOptionName(text, pos, name);
    if (end < text.size() && text[end] == '(') {
      const std::size_t close = text.find(')', end);
      const std::string alternatives = text.substr(end + 1, close - end - 1);
      std::size_t from = 0;
      for (std::size_t bar; (bar = alternatives.find('|', from)) != std::string::npos;
           from = bar + 1) {
        names.push_back(name + alternatives.substr(from, bar - from));
      }
      names.push_back(name + alternatives.substr(from));
    } else {
      names.push_back(name);
    }
  }
  return names;
}

TEST(UsageText, BeginsWithTheUsageLineAndHoldsNoFormatDirective) {
  const Usage usage = readUsage();
  EXPECT_TRUE(startsWith(usage.text, kBeginning)) << usage.text.substr(0, sizeof kBeginning);
  EXPECT_EQ(std::string::npos, usage.text.find('%'));
}

TEST(UsageText, GroupHeadingsComeInOrderOneBlankIn) {
  const Usage usage = readUsage();
  std::vector<std::string> headings;
  for (const char* key : kPieceKeys) {
    for (const Block& block : usage.pieces.at(key)) {
      for (std::size_t i = 0; i < block.headings.size(); ++i) {
        if (i > 0 && headings.back().back() == ',') {
          headings.back() += "\n" + block.headings[i];  // a heading that runs over two lines
        } else {
          headings.push_back(block.headings[i]);
        }
      }
      for (const std::string& line : block.body)
        EXPECT_NE(1u, indentOf(line)) << "misplaced heading: " << line;
    }
  }
  ASSERT_EQ(std::size(kHeadings), headings.size());
  for (std::size_t i = 0; i < headings.size(); ++i) {
    EXPECT_TRUE(startsWith(headings[i], kHeadings[i])) << headings[i];
    EXPECT_EQ(':', headings[i].back()) << headings[i];
  }
}

TEST(UsageText, EntriesFollowTheColumnLayout) {
  const Usage usage = readUsage();
  for (const char* key : kPieceKeys) {
    const std::string& raw = usage.raw.at(key);
    EXPECT_TRUE(raw.size() >= 2 && raw.compare(raw.size() - 2, 2, "\n\n") == 0)
        << key << " must end with a blank line";
    EXPECT_EQ(std::string::npos, raw.find("\n\n\n")) << key << " has two blank lines in a row";

    for (const Block& block : usage.pieces.at(key)) {
      for (const std::string& line : block.headings) EXPECT_LE(line.size() + 1, kMaxWidth) << line;
      if (!isEntry(block)) {
        for (const std::string& line : block.body) EXPECT_LE(line.size(), kMaxWidth) << line;
        continue;
      }
      const Entry entry = readEntry(block);
      for (std::size_t row = 0; row < entry.optionRows; ++row) {
        const std::string& line = block.body[row];
        EXPECT_EQ(kSourceGroupOptions.count(entry.options[row]) ? 2u : 4u, indentOf(line))
            << key << ": " << line;
      }
      const std::string& optionLine = block.body[entry.optionRows - 1];
      if (entry.descriptionOnOptionLine) {
        EXPECT_EQ(kDescriptionIndent, optionLine.find_first_not_of(' ', entry.optionEnd))
            << key << ": " << optionLine;
        EXPECT_LE(optionLine.size(), kMaxWidth) << key << ": " << optionLine;
      } else {
        EXPECT_GE(entry.optionEnd, kDescriptionIndent)
            << key << ": the description fits on " << optionLine;
        EXPECT_LT(entry.optionRows, block.body.size())
            << key << ": no description for " << optionLine;
      }

      // Below the option: description lines, notes at the left margin, then
      // an optional "Example:" or "Examples:" with example lines four blanks in.
      bool inExamples = false;
      for (std::size_t row = entry.optionRows; row < block.body.size(); ++row) {
        const std::string& line = block.body[row];
        const std::size_t indent = indentOf(line);
        EXPECT_LE(line.size(), kMaxWidth) << key << ": " << line;
        if (inExamples) {
          EXPECT_EQ(4u, indent) << key << ": example " << line;
        } else if (line == "  Example:" || line == "  Examples:") {
          inExamples = true;
        } else if (indent == 0) {
          EXPECT_TRUE(startsWith(line, "Note: ")) << key << ": " << line;
        } else {
          EXPECT_EQ(kDescriptionIndent, indent) << key << ": " << line;
        }
      }
    }
  }
}

TEST(UsageText, PiecesSplitAroundTheSystemOnlyEntry) {
  const Usage usage = readUsage();
  const std::vector<Block>& first = usage.pieces.at("usage10");
  const std::vector<Block>& middle = usage.pieces.at("usage20");
  const std::vector<Block>& last = usage.pieces.at("usage30");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(last.empty());

  // usage10 stops inside the installer options, after a whole entry.
  std::string lastHeading;
  for (const Block& block : first) {
    if (!block.headings.empty()) lastHeading = block.headings.front();
  }
  EXPECT_EQ("Installer options:", lastHeading);
  EXPECT_TRUE(isEntry(first.back()));

  // usage20 is the --install-system-only entry alone: the option on its own
  // line, then two description lines.
  ASSERT_EQ(1u, middle.size());
  ASSERT_TRUE(isEntry(middle[0]));
  EXPECT_TRUE(middle[0].headings.empty());
  EXPECT_EQ("    --install-system-only", middle[0].body.front());
  EXPECT_EQ(3u, middle[0].body.size());
  for (std::size_t row = 1; row < middle[0].body.size(); ++row) {
    EXPECT_EQ(kDescriptionIndent, indentOf(middle[0].body[row])) << middle[0].body[row];
  }

  // usage30 goes on in the same group and closes with "--usage," / "--help".
  EXPECT_TRUE(last.front().headings.empty());
  EXPECT_EQ(std::vector<std::string>{"--use-existing-ports"}, readEntry(last.front()).options);
  EXPECT_EQ((std::vector<std::string>{"--usage", "--help"}), readEntry(last.back()).options);
  EXPECT_EQ("    --usage,", last.back().body.front());
}

TEST(UsageText, NamesOnlyParserOptionsAndDocumentsEachOnce) {
  const Usage usage = readUsage();
  std::map<std::string, bool> known;
  for (const LongOption& option : kLongOptions)
    known[std::string("--") + option.name] = option.documented;
  ASSERT_EQ(69u, known.size());

  for (const std::string& name : namedOptions(usage.text)) EXPECT_EQ(1u, known.count(name)) << name;

  std::map<std::string, int> entries;
  // The options named by the paragraph that closes the component group.
  std::vector<std::string> orderRule;
  for (const auto& piece : usage.pieces) {
    for (const Block& block : piece.second) {
      if (isEntry(block)) {
        for (const std::string& name : readEntry(block).options) ++entries[name];
      } else if (block.headings.empty() && block.body.size() > 1) {
        for (std::size_t row = 1; row < block.body.size(); ++row) {
          for (const std::string& name : namedOptions(block.body[row])) orderRule.push_back(name);
        }
      }
    }
  }
  for (const auto& option : known) {
    EXPECT_EQ(option.second ? 1 : 0, entries[option.first]) << "entries for " << option.first;
  }
  // The product option, the three release options and the three component options.
  EXPECT_EQ(7u, orderRule.size());
  for (const std::string& name : orderRule)
    EXPECT_EQ(1, entries[name]) << "the order rule names " << name;
}

}  // namespace
