/*
 * Checks the XML answers that BackendProtocol builds, its base64 encoder and its readers for
 * request attributes. The writer tests share one sequence: startAnswer() first, then send calls
 * that change the root's status or add children, then a comparison of the printed text, so
 * attribute order and escaping count as well. Calls made before startAnswer() are expected to
 * fail. The reader tests parse small documents and tell the kinds of failure apart by exception
 * type, class and text.
 */
#include "webui/backend_protocol.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "components/component.h"
#include "components/tests/param_fixture.h"
#include "core/tests/test_support.h"
#include "core/xml_guard.h"
#include "webui/tests/document_support.h"

namespace {

using document_test::printed;

// Printed in front of the root when the whole answer document is printed. Texts from rootText() do
// not contain it.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

// Prints the root element alone, so the expected texts in the table below can leave out the
// declaration.
std::string rootText(BackendProtocol& protocol) {
  return printed(protocol.rootElement().require());
}

// The name and title are what the dependency warnings show, as `id` and `description`. The caller
// owns the component and must keep it alive while the protocol reads it through a plain pointer.
std::unique_ptr<RkComponent> component(const std::string& name, const std::string& title) {
  return std::make_unique<RkComponent>(param_test::buildOf("tarvo"), name, title, "",
                                       std::vector<KeyPackageSet>());
}

TEST(BackendProtocolTest, FreshAnswerIsTheDeclarationAndAnOkRoot) {
  BackendProtocol protocol;
  protocol.startAnswer();
  EXPECT_EQ(printed(protocol.answerRoot()), kDeclaration + "<ziradizi status=\"ok\" />");
}

// `write` is applied to an answer that has just been started, and `root` is the exact text
// expected afterwards. `name` becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct AnswerCase {
  const char* name;
  std::function<void(BackendProtocol&)> write;
  std::string root;
};

class BackendProtocolAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(BackendProtocolAnswerTest, WritesTheRootAsExpected) {
  BackendProtocol protocol;
  protocol.startAnswer();
  GetParam().write(protocol);
  EXPECT_EQ(rootText(protocol), GetParam().root);
}

using Record = BackendProtocol::CompatibilityEntry;

INSTANTIATE_TEST_SUITE_P(
    Statuses, BackendProtocolAnswerTest,
    ::testing::Values(
        AnswerCase{"ErrorAfterWarningKeepsTheWarning",
                   [](BackendProtocol& p) {
                     // The warning is a child element and the status an attribute, so the later
                     // error changes the status while the warning's text stays.
                     p.setWarningStatus("w");
                     p.sendError("m", "user");
                   },
                   "<ziradizi status=\"error\" error_message=\"m\" error_class=\"user\">"
                   "<warning>w</warning></ziradizi>"},
        AnswerCase{"SecondErrorReplacesTheValuesInPlace",
                   [](BackendProtocol& p) {
                     // There is still one attribute of each kind after the second call, with the
                     // new values. The line feed is written as a character reference, since a
                     // parser may turn a bare one in an attribute into a space.
                     p.sendError("first", "user");
                     p.sendError("second\nline", "system");
                   },
                   "<ziradizi status=\"error\" error_message=\"second&#x0A;line\" "
                   "error_class=\"system\" />"},
        AnswerCase{"ErrorMessageHasItsUrlPasswordsMasked",
                   [](BackendProtocol& p) {
                     // Covers two spellings of one address: a file name made from the URL, with
                     // underscores for separators, and the URL itself with a slash inside the
                     // password. Both keep the user and the host and show *** between them.
                     p.sendError("Cannot parse /m/http_/zz_S3cret@h_9/t.inf3 of http://zz:S3cr/et@h:9/",
                                 "user");
                   },
                   "<ziradizi status=\"error\" error_message=\"Cannot parse "
                   "/m/http_/zz_***@h_9/t.inf3 of http://zz:***@h:9/\" error_class=\"user\" />"},
        AnswerCase{"BadPageSetsTheStatusAndNamesThePage",
                   [](BackendProtocol& p) { p.sendBadPage("params"); },
                   "<ziradizi status=\"bad_page\"><page id=\"params\" /></ziradizi>"},
        AnswerCase{"PageLeavesTheStatusAlone",
                   [](BackendProtocol& p) {
                     // The error status outlives both later calls: sendPage() adds its child
                     // alone, and sendOk() does not turn an error back into "ok".
                     p.sendError("m", "internal");
                     p.sendPage("releases");
                     p.sendOk();
                   },
                   "<ziradizi status=\"error\" error_message=\"m\" error_class=\"internal\">"
                   "<page id=\"releases\" /></ziradizi>"},
        AnswerCase{"SelfUpgradeStatusesAddNothing",
                   [](BackendProtocol& p) {
                     // The second status replaces the first, and neither call leaves a child
                     // element behind.
                     p.sendPrepareSelfUpgrade();
                     p.sendStartSelfUpgrade();
                   },
                   "<ziradizi status=\"start_self_upgrade\" />"},
        AnswerCase{"LogTextIsEscaped", [](BackendProtocol& p) { p.sendLog("a<b & c"); },
                   "<ziradizi status=\"ok\"><log>a&lt;b &amp; c</log></ziradizi>"},
        AnswerCase{"EmptyCompatibilityListStillWarns",
                   [](BackendProtocol& p) { p.sendCompatibilityWarnings({}); },
                   "<ziradizi status=\"warning\"><bestwith_info /></ziradizi>"},
        AnswerCase{"EmptyDependencyListStillWarns",
                   [](BackendProtocol& p) { p.sendDependencyWarnings({}); },
                   "<ziradizi status=\"warning\"><dependencies_info /></ziradizi>"},
        AnswerCase{"CompatibilityRecordsInOrder",
                   [](BackendProtocol& p) {
                     // The last value of an entry is written as `instead_of`. The second record
                     // has no entries, yet still gets a `product` element of its own.
                     Record tarvo{"tarvo", "Tarvo", "10.2", {}};
                     tarvo.entries.push_back({"pagecrafter", "Pagecrafter", "9.0", "8.1"});
                     tarvo.entries.push_back({"backup", "Backup", "2.1", "2.0"});
                     Record other{"other", "Other", "1.0", {}};
                     p.sendCompatibilityWarnings({tarvo, other});
                   },
                   "<ziradizi status=\"warning\"><bestwith_info>"
                   "<product id=\"tarvo\" description=\"Tarvo\" version=\"10.2\">"
                   "<bestwith id=\"pagecrafter\" description=\"Pagecrafter\" version=\"9.0\" "
                   "instead_of=\"8.1\" />"
                   "<bestwith id=\"backup\" description=\"Backup\" version=\"2.1\" "
                   "instead_of=\"2.0\" /></product>"
                   "<product id=\"other\" description=\"Other\" version=\"1.0\" />"
                   "</bestwith_info></ziradizi>"},
        AnswerCase{"NewAnswerForgetsTheOldOne",
                   [](BackendProtocol& p) {
                     // startAnswer() drops the error's attributes along with its status, so one
                     // protocol object can serve several answers.
                     p.sendError("m", "user");
                     p.startAnswer();
                   },
                   "<ziradizi status=\"ok\" />"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BackendProtocolTest, DependencyPairsOfOneComponentShareItsElement) {
  const auto stats = component("stats", "Statistics");
  const auto logs = component("logs", "Log files");
  const auto graphs = component("graphs", "Graphs");
  const auto mail = component("mail", "Mail");
  BackendProtocol protocol;
  protocol.startAnswer();
  // Each pair is the dependent component and the one it requires. The first and third pairs share
  // "stats", so both requirements land in the element opened by the first, ahead of "mail".
  protocol.sendDependencyWarnings(
      {{stats.get(), logs.get()}, {mail.get(), logs.get()}, {stats.get(), graphs.get()}});
  EXPECT_EQ(rootText(protocol),
            "<ziradizi status=\"warning\"><dependencies_info>"
            "<component id=\"stats\" description=\"Statistics\">"
            "<requires id=\"logs\" description=\"Log files\" />"
            "<requires id=\"graphs\" description=\"Graphs\" /></component>"
            "<component id=\"mail\" description=\"Mail\">"
            "<requires id=\"logs\" description=\"Log files\" /></component>"
            "</dependencies_info></ziradizi>");
}

TEST(BackendProtocolTest, NoAnswerIsAnInternalError) {
  BackendProtocol protocol;
  // No startAnswer() has been called, so writers and accessors alike must throw rather than work
  // on a missing document.
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { protocol.answerRoot(); }, [&] { protocol.rootElement(); },
           [&] { protocol.sendPage("releases"); }, [&] { protocol.sendError("m", "user"); }}) {
    const auto failure = core_test::thrown_error(use);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->getClass(), 3);
    // Checks that the text names the source file but not which line, so edits to that file do not
    // break the test.
    EXPECT_NE(failure->getText().find(" backend_protocol, line "), std::string::npos)
        << failure->getText();
  }
}

// ---- Binary data.

TEST(BackendProtocolDataTest, LineBreaksAndPaddingAtTheEdges) {
  struct Case {
    std::size_t size;
    std::string shape;  // 'c' a character, then the literal tail
  };
  // Reduces the output to its layout: line breaks and padding stay, any other character becomes
  // 'c'. The expected shapes then do not depend on the bytes encoded.
  const auto shapeOf = [](const std::string& text) {
    std::string shape;
    for (char c : text) shape += (c == '\r' || c == '\n' || c == '=') ? c : 'c';
    return shape;
  };
  const std::string line(76, 'c');
  // A line break follows 57 input bytes, which make 19 groups of four, or 76 characters. 58 bytes
  // leave one over, giving "cc==" on the next line. 56 bytes also fill 76 characters, 18 groups
  // and "ccc=", but get no break, so the input size decides and not the line's length. 114 bytes
  // are two full lines, with a break after the last too.
  for (const Case& c : {Case{57, line + "\r\n"}, Case{58, line + "\r\ncc=="}, Case{1, "cc=="},
                        Case{56, std::string(75, 'c') + "="},
                        Case{114, line + "\r\n" + line + "\r\n"}, Case{0, ""}}) {
    SCOPED_TRACE(c.size);
    const std::vector<unsigned char> bytes(c.size, 0xA5);
    EXPECT_EQ(shapeOf(base64Lines(bytes.data(), bytes.size())), c.shape);
  }
}

TEST(BackendProtocolDataTest, RfcVectors) {
  // These inputs are far below 57 bytes, so no line break appears. The last one has the high bit
  // set in its bytes, which would go wrong if they were handled as signed numbers.
  for (const auto& [plain, encoded] :
       std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                        {"f", "Zg=="},
                                                        {"fo", "Zm8="},
                                                        {"foo", "Zm9v"},
                                                        {"foob", "Zm9vYg=="},
                                                        {"fooba", "Zm9vYmE="},
                                                        {"foobar", "Zm9vYmFy"},
                                                        {"\xff\xfe\xfd", "//79"}}) {
    EXPECT_EQ(base64Lines(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()),
              encoded)
        << plain;
  }
}

TEST(BackendProtocolDataTest, MebibyteSurvivesTheAnswerDocument) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(20240521);
  // 1048576 bytes are 18396 full lines of 57 and 4 bytes more, so both the line breaks and a
  // padded tail go through the round trip.
  std::vector<unsigned char> bytes(1024 * 1024);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
  BackendProtocol protocol;
  protocol.startAnswer();
  protocol.sendData(bytes);
  // Through the printed document and a parse, as the front end reads it.
  TiXmlDocument parsed;
  ASSERT_TRUE(tinybind::guardedParse(parsed, printed(protocol.answerRoot())).ok());
  const TiXmlElement* data = parsed.RootElement()->FirstChildElement("data");
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data->Attribute("encoding"), "base64");
  const std::string text = data->GetText();
  // The text must come back unchanged, line breaks included. The decoding below then checks the
  // content without relying on base64Lines().
  EXPECT_EQ(text, base64Lines(bytes.data(), bytes.size()));
  EXPECT_EQ(document_test::decodedBase64(text), bytes);
}

TEST(BackendProtocolDataTest, NoBytesIsAnInternalError) {
  BackendProtocol protocol;
  // With the answer started, the failure can only come from the empty data, not from a missing
  // document.
  protocol.startAnswer();
  const auto failure = core_test::thrown_error([&] { protocol.sendData({}); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getClass(), 3);
}

// ---- Readers.

struct BoolCase {
  const char* xml;
  int expected;  // 1 true, 0 false, -1 rejected
  // The beginning the error text must have; empty for accepted values.
  const char* text;
};

TEST(BackendProtocolReaderTest, ParseBoolTakesExactlyTheFourWords) {
  // The match is exact: "True", "1" and an empty value are refused. Positions count from 1 and
  // point at the element's start, so a line feed and two spaces before it give row 2, column 3.
  for (const BoolCase& c : {
           BoolCase{"<e a=\"true\"/>", 1, ""},
           BoolCase{"<e a=\"yes\"/>", 1, ""},
           BoolCase{"<e a=\"false\"/>", 0, ""},
           BoolCase{"<e a=\"no\"/>", 0, ""},
           BoolCase{"<e a=\"True\"/>", -1,
                    "There is incorrect boolean attribute 'a' in element e (row:1 col:1). Must be "
                    "'true' or 'false'."},
           BoolCase{"\n  <e a=\"1\"/>", -1,
                    "There is incorrect boolean attribute 'a' in element e (row:2 col:3). Must be "
                    "'true' or 'false'."},
           BoolCase{"<e a=\"\"/>", -1, "There is incorrect boolean attribute 'a'"},
           BoolCase{"<e b=\"true\"/>", -1, "There is no attribute 'a' in element e (row:1 col:1)"},
       }) {
    SCOPED_TRACE(c.xml);
    TiXmlDocument document;
    ASSERT_TRUE(tinybind::guardedParse(document, c.xml).ok());
    const tinybind::ConstElement element(document.RootElement());
    if (c.expected >= 0) {
      EXPECT_EQ(BackendProtocol::parseBool(element, "a"), c.expected == 1);
      continue;
    }
    try {
      BackendProtocol::parseBool(element, "a");
      // Reached only when parseBool() returned instead of throwing.
      ADD_FAILURE() << "accepted";
    } catch (const tinybind::err& e) {
      EXPECT_EQ(e.code, 1);
      // rfind() with position 0 tests for a prefix, so a case may give just the start of the
      // message.
      EXPECT_EQ(e.text.rfind(c.text, 0), 0u) << e.text;
    }
  }
}

TEST(BackendProtocolReaderTest, ParseLogSize) {
  // The returned element points into `document`. The caller therefore passes one in that outlives
  // the call, and each case below has its own.
  const auto root = [](TiXmlDocument& document, const std::string& xml) {
    EXPECT_TRUE(tinybind::guardedParse(document, xml).ok());
    return tinybind::ConstElement(document.RootElement());
  };
  TiXmlDocument good;
  EXPECT_EQ(BackendProtocol::parseLogSize(
                root(good, "<request><command value=\"get_log\" size=\"1000000\"/></request>")),
            1000000);

  TiXmlDocument noCommand;
  EXPECT_THROW(BackendProtocol::parseLogSize(root(noCommand, "<request/>")), tinybind::notfound);

  TiXmlDocument noSize;
  // A command without a size is an internal error, while a missing command above surfaces as
  // tinybind's own notfound.
  const auto internal = core_test::thrown_error([&] {
    BackendProtocol::parseLogSize(root(noSize, "<request><command value=\"get_log\"/></request>"));
  });
  ASSERT_TRUE(internal);
  EXPECT_EQ(internal->getClass(), 3);

  TiXmlDocument letters;
  // "12x" is refused as a whole, not read as 12. This error carries four zero codes, unlike the
  // internal error before it.
  const auto digits = core_test::thrown_error([&] {
    BackendProtocol::parseLogSize(
        root(letters, "<request><command value=\"get_log\" size=\"12x\"/></request>"));
  });
  ASSERT_TRUE(digits);
  EXPECT_EQ(digits->getText(), "Invalid number format.\n");
  EXPECT_EQ(core_test::codes(*digits), (std::vector<int>{0, 0, 0, 0}));
}

}  // namespace
