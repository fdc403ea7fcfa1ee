// The feed text built from the back end's get_progress_delta answers.

#include "webserver/pages/progress_feed.h"

#include "core/xml_guard.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps the fixture's line ends as stored. A missing file is only a nonfatal failure,
// so the caller still gets an empty string.
std::string readAnswer(const std::string& name) {
  std::ifstream in(std::string(WEBUI_ANSWERS_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) ADD_FAILURE() << "no fixture " << name;
  return text.str();
}

// The feed text of the fixture `name`, from the first element below the
// root as the page driver returns it.
std::string feedOf(const std::string& name) {
  // Has to be alive during the parse, or TinyXML would condense runs of blanks in the console
  // text.
  tinybind::WhiteSpaceKept kept;
  TiXmlDocument document;
  EXPECT_TRUE(tinybind::guardedParse(document, readAnswer(name)).ok()) << name;
  const TiXmlElement* root = document.RootElement();
  // A missing root passes null on, as a root without children does; the first case of the shapes
  // test below expects "[]" for that.
  return progressFeedText(root != nullptr ? root->FirstChildElement() : nullptr);
}

struct FeedCase {
  const char* fixture;
  std::string expected;
};

class FeedText : public ::testing::TestWithParam<FeedCase> {};

// Compares the whole text, so even the blank before the comma that leads to "percentage" is fixed.
TEST_P(FeedText, IsExactlyTheFeedLine) { EXPECT_EQ(feedOf(GetParam().fixture), GetParam().expected); }

// The expected strings are escaped twice: `\\n` here is a backslash and an n in the feed, which a
// JSON reader turns into a line feed.
INSTANTIATE_TEST_SUITE_P(
    Answers, FeedText,
    ::testing::Values(
        FeedCase{"progress_feed_two.xml",
                 "[[{ \"prodId\": \"tarvo\", \"status\": \"in_progress\" , \"percentage\": \"42\"}, "
                 "{ \"prodId\": \"other\", \"status\": \"waiting\" , \"percentage\": \"0\"}], "
                 "[{ \"output\": \"a<br>\\n\"}]]"},
        FeedCase{"progress_feed_no_percentage.xml",
                 "[[{ \"prodId\": \"tarvo\", \"status\": \"waiting\" }], [{ \"output\": \"\"}]]"},
        FeedCase{"progress_feed_empty_products.xml", "[[], [{ \"output\": \"\"}]]"},
        // No id, no status: left out; the last progress child decides.
        FeedCase{"progress_feed_skipped_products.xml",
                 "[[{ \"prodId\": \"last\", \"status\": \"in_progress\" , \"percentage\": \"9\"}], "
                 "[{ \"output\": \"\"}]]"},
        FeedCase{"progress_feed_raw_console.xml",
                 "[[{ \"prodId\": \"tarvo\", \"status\": \"in_progress\" , \"percentage\": \"7\"}], "
                 "[{ \"output\": \"tab\\u0009here esc\\u001b[0m sep\\u2028end \\\"q\\\" "
                 "back\\\\slash<br>\\n\"}]]"}),
    [](const ::testing::TestParamInfo<FeedCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in a case name, so
      // "progress_feed_two.xml" becomes "progress_feed_two".
      std::string name = info.param.fixture;
      name = name.substr(0, name.find('.'));
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

TEST(FeedText, DocumentShapesAndValuesStayJson) {
  struct {
    const char* answer;
    const char* expected;
  } cases[] = {
      {"<ziradizi status=\"ok\" />", "[]"},
      {"<ziradizi status=\"ok\"><console>\"x\"</console></ziradizi>", "[[], [{ \"output\": \"x\"}]]"},
      {"<ziradizi status=\"ok\"><products /><console /></ziradizi>", "[[], []]"},
      {"<ziradizi status=\"ok\"><products /><other /><console>\"1\"</console><console>\"2\"</console>"
       "</ziradizi>",
       "[[], [{ \"output\": \"1\"}], [{ \"output\": \"2\"}]]"},
      {"<ziradizi status=\"ok\"><products><product id='a\"b\\'><progress status='x&#9;' "
       "percentage='&lt;' /></product><junk /></products></ziradizi>",
       "[[{ \"prodId\": \"a\\\"b\\\\\", \"status\": \"x\\u0009\" , \"percentage\": \"<\"}]]"},
      // A product left out last leaves no comma behind.
      {"<ziradizi status=\"ok\"><products><product id=\"a\"><progress status=\"waiting\" /></product>"
       "<product id=\"b\" /></products></ziradizi>",
       "[[{ \"prodId\": \"a\", \"status\": \"waiting\" }]]"},
  };
  tinybind::WhiteSpaceKept kept;
  for (const auto& c : cases) {
    TiXmlDocument document;
    // Fatal, because the next statement dereferences the root element.
    ASSERT_TRUE(tinybind::guardedParse(document, c.answer).ok()) << c.answer;
    EXPECT_EQ(progressFeedText(document.RootElement()->FirstChildElement()), c.expected)
        << c.answer;
  }
}

}  // namespace
