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
#include "messages/tests/usage_parser.h"

namespace {

using namespace usage_parser;

const std::size_t kDescriptionIndent = 25;  // descriptions begin in column 26
const std::size_t kMaxWidth = 80;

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

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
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
  const Layout english{kMaxWidth, {"  Example:", "  Examples:"}, "Note: "};
  for (const char* key : kPieceKeys) {
    std::string all;
    for (const std::string& fault : layoutFaults(key, usage.raw.at(key), english)) all += fault + "\n";
    EXPECT_EQ("", all);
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
