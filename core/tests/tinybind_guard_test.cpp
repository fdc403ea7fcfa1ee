// The guarded XML parse: the depth and size limits, the depth scan checked
// against TinyXML's own parser, and the one entry for every reader.
#include "core/xml_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/test_support.h"

#ifndef ZIRADIZI_SOURCE_DIR
#error "ZIRADIZI_SOURCE_DIR must name the top of the source tree"
#endif

namespace {

using core_test::TempDir;
using core_test::write_file;
using core_test::nest;
using tinybind::ParseResult;

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The depth of the tree TinyXML built, counted without recursion.
int treeDepth(const TiXmlNode& root) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (node->ToElement() != nullptr) deepest = std::max(deepest, depth);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
      pending.push_back({child, depth + 1});
    }
  }
  return deepest;
}

// ---- The guard's own tables.

// A text and whether the guard refuses it (with `refusal` as its
// description, at the element's row and column when given), or hands it to
// TinyXML, whose own outcome it then is.
struct RefusalCase {
  const char* label;
  std::string text;
  bool refused;
  int row = 0;  // of the refused element, when refused
  int col = 0;
};

void expectRefusals(const std::vector<RefusalCase>& cases, const std::string& refusal) {
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    TiXmlDocument document;
    const ParseResult result = tinybind::guardedParse(document, c.text);
    if (c.refused) {
      EXPECT_EQ(result.id, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
      EXPECT_EQ(result.description, refusal);
      if (c.row != 0) {
        EXPECT_EQ(result.row, c.row);
        EXPECT_EQ(result.col, c.col);
      }
      EXPECT_TRUE(document.Error());
      EXPECT_EQ(document.FirstChild(), nullptr) << "a refused text reached TinyXML";
    } else {
      EXPECT_NE(result.description, refusal);
      EXPECT_EQ(result.ok(), !document.Error());
      if (!result.ok()) {
        EXPECT_EQ(result.description, document.ErrorDesc());
      }
    }
  }
}

TEST(XmlGuard, RefusesElementsDeeperThan256LevelsAndCountsOnlyElements) {
  const std::string deep = tinybind::xmlTooDeepText();
  const std::vector<RefusalCase> cases = {
      {"256 levels", nest(256), false},
      {"257 levels", nest(257), true, 1, 3 * 256 + 1},
      {"a self-closing element at level 256", nest(255, "<f/>"), false},
      {"a self-closing element at level 257", nest(256, "<f />"), true, 1, 3 * 256 + 1},
      {"siblings do not nest", "<r>" + repeat("<e></e><f/>", 600) + "</r>", false},
      {"the location counts lines from 1",
       "<?xml version=\"1.0\"?>\n<r>\n" + nest(255, "\n  <f/>") + "\n</r>", true, 4, 3},
      {"comments", nest(256, "<!-- " + repeat("<e>", 300) + " -->"), false},
      {"an unterminated comment is TinyXML's error", nest(10, "<!-- <e><e>"), false},
      {"CDATA", nest(256, "<![CDATA[" + repeat("<e>", 300) + "]]>"), false},
      {"processing instructions", "<?pi <<?>" + nest(256, "<?target data?>"), false},
      {"a document type declaration", "<!DOCTYPE r SYSTEM \"r.dtd\">" + nest(256), false},
      // TinyXML reads an internal subset up to its first '>' and stops at
      // the "]>" after it.
      {"an internal subset", "<!DOCTYPE e [<!ENTITY x \"<e<e<e<e\">]>" + nest(300), false},
      // TinyXML ends a document type declaration at its first '>': what
      // follows is read as elements, and counts.
      {"elements after the subset's first '>'",
       "<!DOCTYPE r [<!ELEMENT r ANY> " + nest(257) + " ]>", true},
      {"'<' and '>' in quoted values", nest(255, "<f a=\"<e><e>\" b='<e>' c=\"x > y\"/>"), false},
      {"end tags in quoted values do not close",
       repeat("<e a=\"</e>\" b='/>'>", 257) + repeat("</e>", 257), true, 1, 257 * 19 - 18},
      {"an unterminated quote is TinyXML's error", nest(10, "<f a=\"<e><e>/>"), false},
      // Entities and UTF-8 characters move TinyXML's parser over '<' as
      // well: the scan steps as it does.
      {"an end tag inside a numeric entity", repeat("<e>&#x</e>x41;", 257), true},
      {"a quote inside a numeric entity", repeat("<e a=\"&#x\"/>x;\">", 257), true},
      {"... single-quoted", repeat("<e a='&#38'/>#38;'>", 257), true},
      {"UTF-8 mode: a lead byte takes the '<' of an end tag",
       "<?xml version=\"1.0\"?>" + repeat("<e>\xC2</e>", 257), true},
      {"no declaration: the same bytes are Latin-1 text", repeat("<e>\xC2</e>", 257), false},
      {"text between top-level nodes ends the parse", "<e/>text" + nest(300), false},
  };
  expectRefusals(cases, deep);
  EXPECT_EQ(deep, "XML elements nested deeper than 256 levels");
}

// Start tags of more attributes than the limit are refused before TinyXML,
// whose cost for one grows with the square of its attributes.
TEST(XmlGuard, RefusesAStartTagOfMoreThan64Attributes) {
  const std::string many = tinybind::xmlTooManyAttributesText();
  EXPECT_EQ(many, "XML element with more than 64 attributes");
  const auto attributes = [](int count, const char* quote = "\"") {
    std::string text;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=" + quote + quote;
    return text;
  };
  const std::vector<RefusalCase> cases = {
      {"64 attributes", "<r" + attributes(64) + "/>", false},
      {"65 attributes", "<r" + attributes(65) + "/>", true, 1, 1},
      {"65 on a child, on its second line", "<r>\n <e" + attributes(65, "'") + "></e></r>", true, 2, 2},
      {"64 on each of many elements", "<r>" + repeat("<e" + attributes(64) + "/>", 50) + "</r>", false},
      {"a declaration's attributes do not count",
       "<?xml" + attributes(100) + " version=\"1.0\"?><r/>", false},
      {"nor does text that looks like them", "<r>" + attributes(100) + "</r>", false},
      {"a start tag whose 65th attribute is broken is still refused", "<r" + attributes(64) + " b=>",
       true, 1, 1},
      {"one broken before is TinyXML's error", "<r a=>" + attributes(65), false},
      // The costly tag: 64 KiB of short attributes.
      {"a 64 KiB start tag", "<s" + attributes(9000) + "/>", true, 1, 1},
  };
  expectRefusals(cases, many);
}

// A text is cut at its first NUL byte, so nothing after one reaches TinyXML
// (which otherwise steps over a NUL that ends a UTF-8 lead byte).
TEST(XmlGuard, TextIsCutAtItsFirstNulByte) {
  const std::string text = std::string("<?xml version=\"1.0\"?><r>\xC2") + '\0' + "<e/></r>";
  TiXmlDocument document;
  const ParseResult result = tinybind::guardedParse(document, text);
  EXPECT_FALSE(result.ok()) << "TinyXML read past the NUL";
  EXPECT_EQ(result.description, document.ErrorDesc());
}

// The scan must never count fewer levels than TinyXML builds, and for a
// document TinyXML parses without error it counts exactly as many. Random
// texts made of the pieces where the two could part: markup kinds, quotes,
// entities, UTF-8 lead bytes, declarations that switch the encoding.
TEST(XmlGuard, ScanCountsTheLevelsTinyXmlBuilds) {
  const std::vector<std::string> pieces = {
      "<a>", "</a>", "<b>", "</b>", "<a/>", "<b x='1'>", "<a x=\"</a>\">", "<a x=\"&#x", "<a x='&#",
      "<a x=y>", "<a\t>", "</a >", "</a\n>", "</b >", "</", "<_c>", "</_c>", "<\xC3\xA9>",
      "<a b='1' b='2'>", "<!--", "-->", "<![CDATA[", "]]>", "<?pi", "?>", "<!DOCTYPE a [", "]>",
      "<", ">", "/", "/>", "=", "'", "\"", " ", "\n", "\r", "t", "&#x", "&#", "x;", "#9;", "1;",
      "&#x41;", "&#65;", "&amp;", "&lt;", "&", ";", "\xC2", "\xE0", "\xF0", "\xEF\xBB\xBF",
      "\xEF\xBF\xBE", "<?xml", "<?xml version='1.0'?>", "<?xml encoding='latin1'?>",
      "<?XML version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml encoding=utf8 ?>",
      "<?xml-stylesheet a='>'?>", " encoding='UTF-8'", " version="};
  const TiXmlEncoding encodings[] = {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8,
                                     TIXML_ENCODING_LEGACY};
  std::mt19937 random(20240611);
  int parsed = 0;
  for (int round = 0; round < 30000; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // Opening tags more often than anything else, so that documents nest.
      text += random() % 3 == 0 ? "<a>" : pieces[random() % pieces.size()];
    }
    const TiXmlEncoding encoding = encodings[round % 3];
    // TinyXML gets the text followed by NUL bytes, as the guard hands it.
    const std::string buffer = text + std::string(8, '\0');
    TiXmlDocument document;
    document.Parse(buffer.c_str(), nullptr, encoding);
    const int depth = treeDepth(document);
    const char* begin = buffer.c_str();
    const char* end = begin + text.size();
    using tinybind::xml_guard_detail::firstRefused;
    if (depth > 0) {
      ASSERT_NE(firstRefused(begin, end, encoding, depth - 1), nullptr)
          << "TinyXML built " << depth << " levels of: " << ::testing::PrintToString(text)
          << " (encoding " << encoding << ")";
    }
    if (!document.Error()) {
      ++parsed;
      ASSERT_EQ(firstRefused(begin, end, encoding, depth), nullptr)
          << "counted more than TinyXML's " << depth
          << " levels of: " << ::testing::PrintToString(text) << " (encoding " << encoding << ")";
    }
  }
  EXPECT_GT(parsed, 3000) << "too few well-formed texts to check the exact count";
}

// ---- Files.

class XmlGuardFile : public ::testing::Test {
 protected:
  std::string file(const std::string& content, const std::string& name = "doc.xml") {
    const std::string path = dir_ / name;
    write_file(path, content);
    return path;
  }

  TempDir dir_;
};

// Apart from the limits, loading through the guard gives what TinyXML's
// LoadFile gives: the same document, or the same error and location.
TEST_F(XmlGuardFile, LoadingGivesWhatLoadFileGives) {
  const std::string paths[] = {
      file("<?xml version=\"1.0\"?>\r\n<r a='1'>\r\n<b>t</b>\r\n</r>\r\n", "crlf.xml"),
      file("<r a='x\r\ny\rz'>\n\r<b>\r\n\r</c></r>", "broken-after-cr.xml"),
      file("<r a='x\r\ny\rz'/>", "cr-in-value.xml"),
      file("\xEF\xBB\xBF<r>\xC3\xA9</r>", "bom.xml"),
      file("", "empty.xml"),
      file(nest(256), "deepest.xml"),
      dir_ / "missing.xml",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TiXmlDocument plain;
    plain.LoadFile(path.c_str());
    TiXmlDocument guarded;
    const ParseResult result = tinybind::guardedLoad(guarded, path);
    EXPECT_EQ(result.id, plain.ErrorId());
    if (!result.ok()) {
      EXPECT_EQ(result.description, plain.ErrorDesc());
      EXPECT_EQ(result.row, plain.ErrorRow());
      EXPECT_EQ(result.col, plain.ErrorCol());
    }
    EXPECT_EQ(guarded.Value(), path);
    std::ostringstream plainText, guardedText;
    plainText << plain;
    guardedText << guarded;
    EXPECT_EQ(guardedText.str(), plainText.str());
  }
}

TEST_F(XmlGuardFile, RefusesADeepFileBeforeTinyXmlSeesIt) {
  TiXmlDocument document;
  const ParseResult result = tinybind::guardedLoad(document, file(nest(60000)));
  EXPECT_EQ(result.id, TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
  EXPECT_EQ(result.description, "XML elements nested deeper than 256 levels");
  EXPECT_EQ(document.FirstChild(), nullptr);
}

// A regular file larger than the limit is refused from its size, before
// it is read. Sparse files: nothing is written.
TEST_F(XmlGuardFile, RefusesAFileLargerThanTheLimitFromItsSize) {
  EXPECT_EQ(tinybind::xmlTooLargeText(), "XML file larger than 67108864 bytes");
  for (const std::uint64_t size : {tinybind::kXmlMaxFileBytes + 1, (std::uint64_t(1) << 32) + 1}) {
    SCOPED_TRACE(size);
    const std::string path = file("");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    TiXmlDocument document;
    const ParseResult result = tinybind::guardedLoad(document, path);
    EXPECT_EQ(result.id, TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_EQ(result.description, tinybind::xmlTooLargeText());
    EXPECT_EQ(result.row, 0);
    EXPECT_EQ(result.col, 0);
    EXPECT_TRUE(document.Error());
  }
}

// The limit itself, with a lowered one: a file of the limit's size is
// parsed, one byte more is refused, and a file whose size says nothing (a
// device) is read up to one byte past the limit, no further.
TEST_F(XmlGuardFile, AFileOfTheLimitsSizeIsReadAndOneByteMoreIsNot) {
  const std::string fits = "<r>" + std::string(93, 'x') + "</r>";
  ASSERT_EQ(fits.size(), 100u);
  struct Case {
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {file(fits, "fits.xml"), false},
      {file(fits + "\n", "over.xml"), true},
      {"/dev/zero", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TiXmlDocument document;
    const ParseResult result = tinybind::xml_guard_detail::loadWithin(document, c.path, 100);
    if (c.refused) {
      EXPECT_EQ(result.id, TiXmlBase::TIXML_ERROR_OPENING_FILE);
      EXPECT_EQ(result.description, "XML file larger than 100 bytes");
    } else {
      EXPECT_TRUE(result.ok()) << result.description;
      EXPECT_NE(document.RootElement(), nullptr);
    }
  }
}

// The largest limit there is reads a file whole (one past it is no number).
TEST_F(XmlGuardFile, TheLargestLimitReadsTheFile) {
  TiXmlDocument document;
  const ParseResult result = tinybind::xml_guard_detail::loadWithin(
      document, file("<r><e/></r>"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(result.ok()) << result.description;
  EXPECT_NE(document.RootElement(), nullptr);
}

// ---- One entry.

// No code but the guard hands a text or a file to TinyXML: every
// TiXmlDocument::LoadFile or Parse call outside it and the tests is named.
TEST(XmlGuard, NoCodeOutsideTheGuardParsesXml) {
  namespace fs = std::filesystem;
  const fs::path top = ZIRADIZI_SOURCE_DIR;
  const fs::path guard = top / "core" / "xml_guard.cpp";
  const char* const calls[] = {"LoadFile(", ".Parse(", "->Parse("};
  std::vector<std::string> offenders;
  int scanned = 0;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory()) {
      // Tests, hidden folders and build trees are not the product's code.
      if (name == "tests" || name[0] == '.' || fs::exists(path / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
      continue;
    }
    const std::string extension = path.extension().string();
    if (extension != ".cpp" && extension != ".h" && extension != ".cc" && extension != ".hpp") {
      continue;
    }
    if (fs::equivalent(path, guard)) continue;
    ++scanned;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      for (const char* call : calls) {
        if (line.find(call) != std::string::npos) {
          offenders.push_back(fs::relative(path, top).string() + ":" + std::to_string(number) +
                              ": " + line);
        }
      }
    }
  }
  EXPECT_GT(scanned, 100) << "the source tree was not found at " << top;
  EXPECT_TRUE(offenders.empty()) << "XML parsed outside core/xml_guard.cpp:\n"
                                 << ::testing::PrintToString(offenders);
}

}  // namespace
