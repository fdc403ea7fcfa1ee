#include <gtest/gtest.h>
#include <tinyxml.h>

#include <boost/format.hpp>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "messages/messages.h"
#include "webserver/pages/exchange.h"
#include "webserver/pages/reply.h"

namespace {

// A callback record as the server hands it, with a reply buffer of `room`
// bytes, and the bytes "sent" so far.
struct FakeServer {
  // arg.out.buf points into `buffer`, so the vector must not be resized later, and a copy of this
  // struct would still write to the buffer of the first.
  explicit FakeServer(int room) : buffer(static_cast<std::size_t>(room)) {
    arg.out.buf = buffer.data();
    arg.out.len = room;
  }

  // One callback call; returns whether the reply is complete.
  bool call(PageFunction page, unsigned presetFlags = 0) {
    // Flags and byte count start anew on each call, but arg.state is left alone: it carries the
    // pending reply from one call to the next.
    arg.flags = presetFlags;
    arg.out.num_bytes = 0;
    runPageFunction(&arg, page);
    // Only num_bytes of the buffer belong to this call; the rest may be left from an earlier one.
    received.append(buffer.data(), static_cast<std::size_t>(arg.out.num_bytes));
    ++calls;
    return (arg.flags & ARG_END_OF_OUTPUT) != 0;
  }

  // Calls until the reply is complete; false after 100000 calls.
  bool drain(PageFunction page) {
    // The bound turns a reply that never completes into a failed test instead of a hang.
    for (int i = 0; i < 100000; ++i) {
      if (call(page)) return true;
    }
    return false;
  }

  std::vector<char> buffer;
  // Value-initialised, so state is null before the first call.
  url_callback_arg arg{};
  std::string received;
  int calls = 0;
};

// The length is 3145745 bytes, 17 more than a multiple of 4096, so the last piece is a partial
// one. The page and the expectation each build it, which needs a pattern that is the same every
// time.
std::string bigBody() { return core_test::pattern(3 * 1024 * 1024 + 17); }

// Writes the whole body and sets the end flag in one run. The server must nevertheless not see
// that flag until the last byte has been handed over.
void bigPage(url_callback_arg* arg) {
  replyHtmlHeader(arg);
  replyAppend(arg, bigBody());
  arg->flags |= ARG_END_OF_OUTPUT;
}

const char kConstantBody[] = "GIF89a-constant";

// The size less one leaves out the terminating zero, which gives the 15 bytes announced in
// Content-length.
void gifPage(url_callback_arg* arg) { replyGif(arg, kConstantBody, sizeof(kConstantBody) - 1); }

// Counts across calls and across tests, so a test that uses waitingPage has to reset it first.
int waitingCalls = 0;
void waitingPage(url_callback_arg* arg) {
  // Like the guard while a POST body is incomplete: nothing written.
  if (++waitingCalls < 3) return;
  replyHtmlHeader(arg);
  replyAppend(arg, "done");
  arg->flags |= ARG_END_OF_OUTPUT;
}

// Compared byte for byte, so the order of the header lines counts as well.
constexpr const char kPageHead[] =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Cache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "X-Frame-Options: DENY\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Connection: close\r\n"
    "\r\n";

TEST(PageReplyTest, LargeReplyArrivesWholeAcrossCallsThroughASmallBuffer) {
  FakeServer server(4096);
  ASSERT_TRUE(server.drain(bigPage));
  EXPECT_EQ(server.received, kPageHead + bigBody());
  // At 4096 bytes a call, head and body need at least 769 calls; the bound sits a little below
  // that.
  EXPECT_GT(server.calls, 700);
  EXPECT_EQ(server.arg.state, nullptr) << "state freed after the last byte";
}

// Ten bytes are less than the first header line, so the head is split over calls just like the
// body. This head has a length and no Cache-Control line, unlike that of the HTML pages.
TEST(PageReplyTest, TypedReplySendsConstantBodyWithItsExactLength) {
  FakeServer server(10);
  ASSERT_TRUE(server.drain(gifPage));
  const std::string expected = std::string("HTTP/1.1 200 OK\r\n") +
                               "Content-Type: image/gif\r\n" + "Content-length: 15\r\n" +
                               "X-Content-Type-Options: nosniff\r\n" +
                               "X-Frame-Options: DENY\r\n" + "Referrer-Policy: no-referrer\r\n" +
                               "Connection: close\r\n" + "\r\n" + kConstantBody;
  EXPECT_EQ(server.received, expected);
}

TEST(PageReplyTest, ConnectionErrorFreesThePendingReply) {
  FakeServer server(4096);
  // The reply has to be unfinished here, or there would be no pending state for the error call to
  // free.
  ASSERT_FALSE(server.call(bigPage));
  ASSERT_NE(server.arg.state, nullptr);
  server.call(bigPage, ARG_CONNECTION_ERROR);
  EXPECT_EQ(server.arg.state, nullptr);
}

TEST(PageReplyTest, PageThatWritesNothingIsCalledAgainUntilItAnswers) {
  waitingCalls = 0;
  FakeServer server(4096);
  EXPECT_FALSE(server.call(waitingPage));
  EXPECT_FALSE(server.call(waitingPage));
  // Not even a head may go out while the page is still waiting.
  EXPECT_EQ(server.received, "");
  EXPECT_TRUE(server.call(waitingPage));
  EXPECT_EQ(server.received, std::string(kPageHead) + "done");
}

// Every kind of exception becomes the 500 page with its text escaped; what
// the page had written before is dropped.
template <typename Thrower>
std::string answerOfThrowingPage() {
  // A static local can be used in the lambda without a capture. Each Thrower type has its own
  // instance of the template and so its own object.
  static Thrower thrower;
  // The error page is longer than 64 bytes, so it too has to arrive over several calls.
  FakeServer server(64);
  PageFunction page = [](url_callback_arg* arg) {
    replyHtmlHeader(arg);
    replyAppend(arg, "partial");
    thrower();
  };
  EXPECT_TRUE(server.drain(page));
  return server.received;
}

struct ThrowError {
  void operator()() const {
    error e(4, 2, 1, 2);
    e << "broken <answer>";
    throw e;
  }
};
struct ThrowTinybind {
  void operator()() const { throw tinybind::err(3, "two text nodes"); }
};
// Two placeholders and one argument make Boost.Format throw in str(). Its wording belongs to
// Boost, so the test checks only the status line and that "partial" is gone.
struct ThrowFormat {
  void operator()() const { (void)(boost::format("%s %s") % "one").str(); }
};
struct ThrowBadAlloc {
  void operator()() const { throw std::bad_alloc(); }
};
// An int is no std::exception, so only a catch-all handler can turn it into a page.
struct ThrowInt {
  void operator()() const { throw 42; }
};

// The caller passes the text already escaped; it is inserted unchanged. Apart from the status line
// the head equals kPageHead.
std::string internalErrorPage(const std::string& escapedText) {
  return "HTTP/1.1 500 Internal Server Error\r\n"
         "Content-Type: text/html; charset=utf-8\r\n"
         "Cache-Control: no-store\r\n"
         "X-Content-Type-Options: nosniff\r\n"
         "X-Frame-Options: DENY\r\n"
         "Referrer-Policy: no-referrer\r\n"
         "Connection: close\r\n"
         "\r\n"
         "\r\n<html>\r\n<head><title>Holvantis Products Installer</title></head>\r\n<body>\r\n"
         "Internal error occured:<br>\r\n" +
         escapedText + "<br>\r\n<hr>\r\n</body></html>\r\n";
}

TEST(PageReplyTest, EveryExceptionBecomesTheInternalErrorPageAndIsLogged) {
  core_test::LogTail log;
  Messages::setLocale("en_US");
  // This kind of exception leaves a line feed after its message, and the page shows it; the others
  // have none.
  EXPECT_EQ(answerOfThrowingPage<ThrowError>(), internalErrorPage("broken &lt;answer&gt;\n"));
  EXPECT_EQ(answerOfThrowingPage<ThrowTinybind>(), internalErrorPage("two text nodes"));
  const std::string format = answerOfThrowingPage<ThrowFormat>();
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(format.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << format;
  EXPECT_EQ(format.find("partial"), std::string::npos);
  EXPECT_EQ(answerOfThrowingPage<ThrowBadAlloc>(), internalErrorPage("Out of memory."));
  EXPECT_EQ(answerOfThrowingPage<ThrowInt>(), internalErrorPage("Unknown exception."));
  EXPECT_NE(log.text().find("two text nodes"), std::string::npos) << log.text();
}

// ---- Templates.

std::string expand(const std::string& templ, PageVars& vars) {
  // The variables are passed on as a mutable map, because looking up an absent one adds it.
  std::string out;
  expandTemplateTo(out, templ.data(), templ.size(), &vars);
  return out;
}

// A name may have 48 characters; with 49 the placeholder stays in the text as it is, even though
// the variable exists. A blank in the name has the same effect. A second "{" does not start a new
// placeholder but belongs to the name, as in `a{b`. Values go in unescaped, so whoever fills the
// map must escape them first.
TEST(TemplateTest, PlaceholderTable) {
  Messages::setLocale("en_US");
  const std::string name48(48, 'n');
  const std::string name49(49, 'n');
  struct Case {
    std::string templ;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"<{web_login}>", "<" + Messages::getMessage("web_login") + ">"},
      {"[{@current_login}]", "[root]"},
      {"[{@absent}]", "[]"},
      {"{ web_login}", "{ web_login}"},
      {"{web login}", "{web login}"},
      {"{@" + name48 + "}", "value48"},
      {"{@" + name49 + "}", "{@" + name49 + "}"},
      {"end{", "end{"},
      {"{@a{b}", "inner"},
      {"{@a{b}{web_login}", "inner" + Messages::getMessage("web_login")},
      {"{@markup}", "<b>&</b>"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, since expanding `{@absent}` changes the map.
    PageVars vars{{"current_login", "root"}, {name48, "value48"}, {name49, "value49"},
                  {"a{b", "inner"}, {"markup", "<b>&</b>"}};
    EXPECT_EQ(expand(c.templ, vars), c.expected) << c.templ;
  }
  PageVars vars;
  expand("{@absent}", vars);
  EXPECT_EQ(vars.count("absent"), 1u) << "an absent variable is added";
}

TEST(TemplateTest, UnknownKeyGivesFallbackWithOneWarning) {
  // Created before the expansion so that the warning falls into the part of the log it covers.
  core_test::LogTail log;
  Messages::setLocale("en_US");
  PageVars vars;
  EXPECT_EQ(expand("{no_such_key_here}{no_such_key_here}", vars),
            "no_such_key_here_(non_localized)no_such_key_here_(non_localized)");
  const std::string text = log.text();
  const auto first = text.find("no_such_key_here");
  ASSERT_NE(first, std::string::npos) << text;
  // Searching on from just behind the first hit finds nothing, so the second use of the key logged
  // no further warning.
  EXPECT_EQ(text.find("no_such_key_here", first + 1), std::string::npos) << text;
}

TEST(TemplateTest, ExpandTemplateAppendsToTheReplyAndCountsBytes) {
  PageOutput out;
  url_callback_arg arg{};
  arg.state = &out;
  out.bytes = "head";
  PageVars vars{{"x", "12345"}};
  const char templ[] = "<{@x}>";
  // The result is 7, for "<", the five characters of x and ">"; the four bytes already in the
  // reply are not counted. The end flag stays clear, so a page may append more after a template.
  EXPECT_EQ(expandTemplate(&arg, templ, sizeof(templ) - 1, &vars), 7);
  EXPECT_EQ(out.bytes, "head<12345>");
  EXPECT_EQ(arg.flags & ARG_END_OF_OUTPUT, 0u);
}

TEST(LanguageSelectorTest, FrenchSelectedSubmittingOnChange) {
  // The encoding suffix must not matter: "fr_FR.UTF-8" selects the entry "fr_FR".
  Messages::setLocale("fr_FR.UTF-8");
  std::string out = "old";
  languageSelector(out, true);
  const std::string expected =
      "<select name=\"login_locale\"onChange=\"submit()\">\n"
      "        <option value=\"en_US\">English</option>\n"
      "        <option value=\"de_DE\">German</option>\n"
      "        <option value=\"es_ES\">Spanish</option>\n"
      "        <option value=\"fr_FR\" selected>French</option>\n"
      "        <option value=\"it_IT\">Italian</option>\n"
      "        <option value=\"ja_JP\">Japanese</option>\n"
      "        <option value=\"nl_NL\">Dutch</option>\n"
      "        <option value=\"ru_RU\">Russian</option>\n"
      "        <option value=\"zh_CN\">Chinese</option>\n"
      "        <option value=\"zh_TW\">Chinese TW</option>\n"
      "    </select>";
  EXPECT_EQ(out, expected);
  // Reuses the filled string on purpose: the select tag must again stand at the very start.
  languageSelector(out, false);
  EXPECT_EQ(out.rfind("<select name=\"login_locale\">\n", 0), 0u) << out;
  // Puts the locale back, because it would otherwise stay French for later tests.
  Messages::setLocale("en_US");
}

// "C", "POSIX" and an empty name all stand for English here, and an encoding suffix is cut off.
TEST(LanguageSelectorTest, CatalogueNamesOfEnglishSelectEnUs) {
  struct Case {
    const char* locale;
    const char* id;
  };
  for (const Case& c : std::vector<Case>{{"C", "en_US"}, {"POSIX", "en_US"}, {"en_US", "en_US"},
                                         {"de_DE.UTF-8", "de_DE"}, {"", "en_US"}}) {
    EXPECT_EQ(localeId(c.locale), c.id) << c.locale;
  }
  Messages::setLocale("C");
  EXPECT_EQ(currentLocaleId(), "en_US");
  std::string out;
  languageSelector(out, false);
  EXPECT_NE(out.find("<option value=\"en_US\" selected>English</option>"), std::string::npos) << out;
  Messages::setLocale("en_US");
}

// A language that is not listed is refused with one line that shows what was
// posted escaped, cut to its first 64 bytes once it is longer.
TEST(LanguageSelectorTest, ARefusedChoiceIsToldInAShortLine) {
  struct Case {
    std::string choice;
    std::string line;
  };
  // The cut falls just before the first control byte, so none is shown, while the line still tells
  // the full 65000 bytes.
  const std::string long_choice = std::string(64, 'a') + std::string(65000 - 64, '\x01');
  const std::vector<Case> cases = {
      {"xx_XX", "Web interface: refused the language \"xx_XX\""},
      {"../de_DE\n", "Web interface: refused the language \"../de_DE\\x0a\""},
      {std::string(64, 'b'), "Web interface: refused the language \"" + std::string(64, 'b') + "\""},
      {long_choice, "Web interface: refused the language \"" + std::string(64, 'a') + "\"... (65000 bytes)"},
      {std::string(63, 'c') + "\x02" + std::string(100, 'd'),
       "Web interface: refused the language \"" + std::string(63, 'c') + "\\x02\"... (164 bytes)"},
  };
  // The limit counts posted bytes, not printed ones: in the last case \x02 is byte 64 and still
  // appears, as four characters. Exactly 64 bytes are shown whole, with no dots and no count.
  for (const Case& c : cases) {
    std::string refusal;
    EXPECT_EQ(listedLocaleId(c.choice, &refusal), "") << c.line;
    EXPECT_EQ(refusal, c.line);
  }
}

// The two kinds differ in white space: commandRequest has a line feed after the declaration and
// two blanks before the command, while a printed document has neither.
TEST(RequestDocumentTest, FramesOfBothKinds) {
  EXPECT_EQ(commandRequest("get_progress"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<request>  "
            "<command value=\"get_progress\" /></request>");
  TiXmlDocument document;
  TiXmlElement* request = startRequest(document, "product_selection");
  // LinkEndChild hands the new element to the document's tree, which deletes it; the caller must
  // not.
  request->LinkEndChild(new TiXmlElement("products"));
  EXPECT_EQ(printRequest(document),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><request><command "
            "value=\"product_selection\" /><products /></request>");
}

TEST(ReplyHeadTest, ForbiddenAndRefreshPages) {
  Messages::setLocale("en_US");
  PageOutput out;
  url_callback_arg arg{};
  arg.state = &out;
  replyForbidden(&arg);
  EXPECT_EQ(out.bytes.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u);
  EXPECT_NE(out.bytes.find("\r\nThis form was not sent from the installer's current page. Reload "
                           "the page and try again.<br>\r\n"),
            std::string::npos)
      << out.bytes;
  // replyForbidden completes the reply itself, so a page returns right after it without setting
  // the flag.
  EXPECT_TRUE(arg.flags & ARG_END_OF_OUTPUT);

  PageOutput refresh;
  // A fresh output keeps the forbidden page out of the comparison below.
  arg.state = &refresh;
  replyRefreshToSummary(&arg);
  // The text starts at the html tag: this function writes no HTTP head, so that has to come from
  // elsewhere in the page.
  EXPECT_EQ(refresh.bytes,
            "<html>\r\n<head>\r\n<meta http-equiv=\"refresh\" content=\"0; url=/summary.html\">"
            "</head><body>\r\n</body></html>\r\n");

  PageOutput note;
  arg.state = &note;
  std::string text;
  selfUpgradeRefreshNote(text);
  EXPECT_EQ(text,
            "<p style=\"text-align: center;\">This page will automatically refresh in a "
            "while.<br>If you experience any difficulties, follow this <a href=\"/\">link</a>.</p>\n");
}

}  // namespace
