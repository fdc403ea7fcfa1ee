// The parts of the progress, preferences and icon pages that need no
// server: rows and console markup, the preferences record and request, the
// icon request and the base64 decoder.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "messages/messages.h"
#include "webserver/pages/install_progress.h"
#include "webserver/pages/preferences.h"
#include "webserver/pages/product_icon.h"

namespace {

// The first element below the root of `answer`, parsed as the page driver
// parses answers (white space kept).
struct Parsed {
  // Uses EXPECT because GoogleTest's ASSERT macros return from the function and can't be used in a
  // constructor. A failed parse is reported and the test goes on.
  explicit Parsed(const std::string& answer) {
    tinybind::WhiteSpaceKept kept;
    EXPECT_TRUE(tinybind::guardedParse(document, answer).ok()) << answer;
  }
  // The element belongs to `document`, so the pointer is good only as long as this object lives.
  // Tests therefore keep the Parsed in a named variable instead of calling first() on a temporary.
  const TiXmlElement* first() const {
    return document.RootElement() != nullptr ? document.RootElement()->FirstChildElement()
                                             : nullptr;
  }
  TiXmlDocument document;
};

std::vector<unsigned char> decoded(const std::string& text) {
  std::vector<unsigned char> out;
  base64Decode(text.data(), text.data() + text.size(), out);
  return out;
}

// Converts each char to unsigned char, so "\xfb" compares as 251 whether or not plain char is
// signed.
std::vector<unsigned char> bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// Four characters carry 24 bits, or three bytes. "QUI" carries 18 bits: two bytes come out and the
// two bits left over are dropped. A lone "Q" has six bits, too few for a byte. "+/+/" is 62, 63,
// 62, 63, whose bits regroup to fb ff bf, which covers the last two letters of the alphabet.
TEST(Base64Decode, GroupsPaddingAndSkippedCharacters) {
  struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QUI", "AB"},
      {"QQ==", "A"},
      {"Q", ""},
      {"", ""},
      // Nothing after the first "=" is decoded.
      {"QUI=QUJD", "AB"},
      {"QUJD=QUJD", "ABC"},
      // Line breaks and other characters outside the alphabet are skipped.
      {"QU\r\nJD\r\n", "ABC"},
      {" Q U J D ", "ABC"},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.text), bytes(c.expected)) << c.text;
}

TEST(Base64Decode, DataInSeventySixCharacterLinesDecodesLikeUnbrokenData) {
  std::string data;
  // Since 7 is odd, i * 7 takes all 256 byte values within the first 256 steps, so 300 bytes cover
  // each value at least once.
  for (int i = 0; i < 300; ++i) data += static_cast<char>(i * 7);
  const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Encode here in the plainest way, then break it as the back end does.
  std::string unbroken;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    // Without the cast a char of 0x80 or above could be negative, and its sign bits would spill
    // over the other bytes of the group.
    unsigned n = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= static_cast<unsigned char>(data[i + 2]);
    unbroken += kAlphabet[(n >> 18) & 63];
    unbroken += kAlphabet[(n >> 12) & 63];
    // The 300 bytes make exactly 100 groups, so no padding arises at this length; the table test
    // above covers "=".
    unbroken += i + 1 < data.size() ? kAlphabet[(n >> 6) & 63] : '=';
    unbroken += i + 2 < data.size() ? kAlphabet[n & 63] : '=';
  }
  std::string lines;
  // The 400 characters give five full lines and one of 20. The last line gets a line end too, so
  // the decoder also meets skipped characters after the final group.
  for (std::size_t i = 0; i < unbroken.size(); i += 76) lines += unbroken.substr(i, 76) + "\r\n";
  EXPECT_EQ(decoded(unbroken), bytes(data));
  EXPECT_EQ(decoded(lines), bytes(data));
}

// TinyXML puts an attribute value in single quotes once it holds a double quote, which is why the
// second request differs in its quoting. The quote and the "<" are still written as entities.
TEST(ProductIconRequest, IsPrintedWithoutLineEnd) {
  EXPECT_EQ(productIconRequest("tarvo", true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><request><command "
            "value=\"get_product_icon\" prod_id=\"tarvo\" enabled=\"true\" /></request>");
  EXPECT_EQ(productIconRequest("a\"<b", false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><request><command "
            "value=\"get_product_icon\" prod_id='a&quot;&lt;b' enabled=\"false\" /></request>");
}

// Only the exact sequence of `<br />` and a line feed passes as markup; the text between such
// breaks is escaped. So "a & b" becomes "a &amp; b" and the script tags turn into visible text,
// while both breaks survive.
TEST(ProgressConsole, RawOutputIsTextAndLineEndsStayMarkup) {
  EXPECT_EQ(progressConsoleMarkup("a & b<br />\n<script>alert(1)</script><br />\nlast"),
            "a &amp; b<br />\n&lt;script&gt;alert(1)&lt;/script&gt;<br />\nlast");
  EXPECT_EQ(progressConsoleMarkup(""), "");
  EXPECT_EQ(progressConsoleMarkup("<br />\n"), "<br />\n");
  // A break without its line feed is program output, not markup.
  EXPECT_EQ(progressConsoleMarkup("x<br />y"), "x&lt;br /&gt;y");
}

// The rows of the fixture's five products in their five states.
TEST(ProgressRows, EachStateShowsOnlyItsNote) {
  // Product w is waiting and f has failed. Both rows land in one string, so the checks tell them
  // apart by the id prefix of the spans.
  Parsed answer(
      "<ziradizi status=\"ok\"><products>"
      "<product id=\"w\" name=\"W\" action=\"install\" version=\"1\"><progress status=\"waiting\" /></product>"
      "<product id=\"f\" name=\"F\" action=\"upgrade\" version=\"2\"><progress status=\"failed\" /></product>"
      "</products></ziradizi>");
  PageVars vars;
  addProgressRows(answer.first(), vars);
  // If no rows were written, operator[] adds an empty entry and the checks below fail with a plain
  // message.
  const std::string& rows = vars["products_status"];
  EXPECT_NE(rows.find("<span class=\"note-wait\" id=\"w_waiting\">"), std::string::npos) << rows;
  EXPECT_NE(rows.find("<span class=\"note-ok\" id=\"w_ok\" style=\"display: none\">"),
            std::string::npos);
  // A row also carries the notes of states the product is not in, hidden by an inline style. The
  // id is the product id plus a suffix, so the name of the suffix is part of what the page relies
  // on.
  EXPECT_NE(rows.find("id=\"w_progress\" style=\"display: none\""), std::string::npos);
  // A failed product reads the failure text, not "Installed" or "Upgraded".
  EXPECT_NE(rows.find("<span class=\"note-error\" id=\"f_error\">" +
                      Messages::getMessage("process_failed") + "</span>"),
            std::string::npos)
      << rows;
  EXPECT_NE(rows.find("W <span class=\"status\">" + Messages::getMessage("web_progress_install") +
                      " v. 1</span>"),
            std::string::npos);
  EXPECT_NE(rows.find("F <span class=\"status\">" + Messages::getMessage("web_progress_upgrade") +
                      " v. 2</span>"),
            std::string::npos);
  // One waiting product is enough to set this, even with a failed one after it.
  EXPECT_EQ(vars["successor_visibility"], "style=\"display:none\"");
}

TEST(ProgressRows, OnlyWaitingAndRunningProductsHideTheOkBlock) {
  struct {
    const char* status;
    bool hides;
  } cases[] = {{"waiting", true}, {"in_progress", true}, {"started", false},
               {"completed", false}, {"failed", false}};
  for (const auto& c : cases) {
    Parsed answer(std::string("<ziradizi status=\"ok\"><products><product id=\"p\" name=\"P\" "
                              "action=\"install\" version=\"1\"><progress status=\"") +
                  c.status + "\" /></product></products></ziradizi>");
    // A fresh map for each case. With a shared one, the entry set for "waiting" would still be
    // there when "started" is checked.
    PageVars vars;
    addProgressRows(answer.first(), vars);
    // Shows that the product did get a row, so a missing visibility entry comes from its status
    // and not from the product being skipped.
    EXPECT_NE(vars["products_status"], "") << c.status;
    // Uses count() because operator[] would create the entry whose absence is being tested.
    EXPECT_EQ(vars.count("successor_visibility") == 1, c.hides) << c.status;
  }
}

// Each product lacks one thing, in this order: id, name, action, version, status, and the whole
// progress element. The first four are waiting, yet they don't hide the ok block either: a product
// without a row has no say in it.
TEST(ProgressRows, IncompleteProductsGetNoRow) {
  Parsed answer(
      "<ziradizi status=\"ok\"><products>"
      "<product name=\"P\" action=\"install\" version=\"1\"><progress status=\"waiting\" /></product>"
      "<product id=\"a\" action=\"install\" version=\"1\"><progress status=\"waiting\" /></product>"
      "<product id=\"b\" name=\"P\" version=\"1\"><progress status=\"waiting\" /></product>"
      "<product id=\"c\" name=\"P\" action=\"install\"><progress status=\"waiting\" /></product>"
      "<product id=\"d\" name=\"P\" action=\"install\" version=\"1\"><progress /></product>"
      "<product id=\"e\" name=\"P\" action=\"install\" version=\"1\" />"
      "</products></ziradizi>");
  PageVars vars;
  addProgressRows(answer.first(), vars);
  EXPECT_EQ(vars["products_status"], "");
  EXPECT_EQ(vars.count("successor_visibility"), 0u);
}

// The values are entities in the answer, so the parser hands on real quotes and angle brackets,
// and the row builder has to escape them again for the place they go to: as HTML in attributes and
// text, percent-encoded in the URL.
TEST(ProgressRows, HostileValuesStayText) {
  Parsed answer(
      "<ziradizi status=\"ok\"><products><product id=\"x&quot;'&gt;&lt;img src=x onerror=alert(1)&gt;\" "
      "name=\"&lt;/script&gt;&amp;amp;\" action=\"install\" version=\"\\'\"><progress "
      "status=\"in_progress\" /></product></products></ziradizi>");
  PageVars vars;
  addProgressRows(answer.first(), vars);
  const std::string& row = vars["products_status"];
  EXPECT_EQ(row.find("<img src=x"), std::string::npos) << row;
  EXPECT_EQ(row.find("</script>"), std::string::npos) << row;
  // The checks above would also pass if the product were dropped, so this one demands that the id
  // is present in escaped form.
  EXPECT_NE(row.find("id=\"x&quot;&#39;&gt;&lt;img src=x onerror=alert(1)&gt;_waiting\""),
            std::string::npos)
      << row;
  // The icon URL's id is percent-encoded, so no quote ends the CSS string.
  EXPECT_NE(row.find("prod_id=x%22%27%3E%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E')"),
            std::string::npos)
      << row;
}

// The first element decodes to "a", a break and a line feed, which stays markup; the second
// decodes to a b tag, which is escaped. The second call must keep what the first one wrote.
TEST(ProgressConsole, EveryConsoleElementAppends) {
  Parsed answer(
      "<ziradizi status=\"ok\"><console>a&lt;br /&gt;\n</console><console>&lt;b&gt;</console></ziradizi>");
  PageVars vars;
  for (const TiXmlElement* e = answer.first(); e != nullptr; e = e->NextSiblingElement()) {
    addConsoleContent(e, vars);
  }
  EXPECT_EQ(vars["console_content"], "a<br />\n&lt;b&gt;");
}

// ---- Preferences

WebPreferences readFrom(const std::string& answer) {
  // Named so that the document outlives the read; first() points into it. The record is returned
  // by value after that.
  Parsed parsed(answer);
  WebPreferences prefs;
  readPreferences(parsed.first(), prefs);
  return prefs;
}

// Sets nearly all fields at once, so a value read into the wrong field shows up.
TEST(ReadPreferences, SourcesProxyAndPorts) {
  WebPreferences prefs = readFrom(
      "<ziradizi status=\"ok\"><preferences><source type=\"mirror\"><mirror src=\"http://m/\" />"
      "<target path=\"/var/h\" /></source><proxy use=\"true\" host=\"p\" port=\"3128\"><auth "
      "use=\"true\" user=\"bob\" password=\"leaked\" password_set=\"true\" /></proxy>"
      "<ports use=\"custom\"><tarball src=\"http://t/\" /><target path=\"/usr/ports\" "
      "read-only=\"true\" /><cvsup use=\"true\" from=\"cv\" /><master_site_override>a\nb"
      "</master_site_override></ports></preferences></ziradizi>");
  // The codes seen in these tests are 0 for "tarvo", 1 for "mirror" and 2 for "local".
  EXPECT_EQ(prefs.sourceType, 1);
  EXPECT_EQ(prefs.mirrorUrl, "http://m/");
  EXPECT_EQ(prefs.targetPath, "/var/h");
  EXPECT_TRUE(prefs.useProxy);
  EXPECT_EQ(prefs.proxyHost, "p");
  EXPECT_EQ(prefs.proxyPort, "3128");
  EXPECT_TRUE(prefs.proxyAuth);
  EXPECT_EQ(prefs.proxyUser, "bob");
  // A password in the answer is not taken over; the record learns only through password_set that
  // one exists.
  EXPECT_EQ(prefs.proxyPassword, "");
  EXPECT_TRUE(prefs.proxyPasswordSet);
  // The codes are 0 for "system", 1 for "product", 2 for "custom" and 3 for no ports section.
  EXPECT_EQ(prefs.portsSource, 2);
  EXPECT_EQ(prefs.portsTarball, "http://t/");
  EXPECT_EQ(prefs.portsDir, "/usr/ports");
  EXPECT_TRUE(prefs.portsDirReadOnly);
  EXPECT_TRUE(prefs.useCvsup);
  EXPECT_EQ(prefs.cvsupUrl, "cv");
  // The line feed inside the element survives because Parsed keeps white space.
  EXPECT_EQ(prefs.masterSiteOverride, "a\nb");
  EXPECT_TRUE(prefs.allValid);
}

TEST(ReadPreferences, MarkersFlagsAndDefaults) {
  // No ports element: no ports section; a source without type is skipped;
  // "True" is not true; no read-only marker means editable.
  WebPreferences prefs = readFrom(
      "<ziradizi status=\"ok\"><preferences><source><mirror src=\"http://x/\" /></source>"
      "<proxy use=\"True\" /></preferences></ziradizi>");
  EXPECT_EQ(prefs.portsSource, 3);
  EXPECT_EQ(prefs.sourceType, 0);
  EXPECT_EQ(prefs.mirrorUrl, "");
  EXPECT_FALSE(prefs.useProxy);

  // Assigning a whole new record means no value of the answer before can show through.
  prefs = readFrom(
      "<ziradizi status=\"ok\"><preferences><ports use=\"system\"><target path=\"/p\" "
      "read-only=\"false\" /></ports></preferences></ziradizi>");
  EXPECT_EQ(prefs.portsSource, 0);
  EXPECT_FALSE(prefs.portsDirReadOnly);
  prefs = readFrom(
      "<ziradizi status=\"ok\"><preferences><ports use=\"not_supported\"><target path=\"/p\" />"
      "</ports></preferences></ziradizi>");
  // "not_supported" gives the same code as an answer with no ports element at all.
  EXPECT_EQ(prefs.portsSource, 3);
  EXPECT_FALSE(prefs.portsDirReadOnly);
}

// An error element marks the field it sits in and clears allValid for the whole record. The auth
// element is inside proxy, yet proxyValid stays true. The message is decoded by the parser and
// escaped again before it goes into the div, so it can be put into a page as it is.
TEST(ReadPreferences, FieldErrorsMarkOnlyTheirField) {
  WebPreferences prefs = readFrom(
      "<ziradizi status=\"bad_values\"><preferences><proxy use=\"true\" host=\"h\" port=\"1\">"
      "<auth use=\"true\" user=\"u\"><error>bad &lt;login&gt;</error></auth></proxy>"
      "<source type=\"tarvo\"><target path=\"/t\"><error /></target></source></preferences>"
      "</ziradizi>");
  EXPECT_FALSE(prefs.allValid);
  EXPECT_FALSE(prefs.authValid);
  EXPECT_EQ(prefs.authError, "<div class=\"form-error-description\">bad &lt;login&gt;</div>\n");
  EXPECT_TRUE(prefs.proxyValid);
  // An error without text marks the field with an empty message.
  EXPECT_FALSE(prefs.targetPathValid);
  EXPECT_EQ(prefs.targetPathError, "");
}

// The XML comment splits "a" and "b" into two text nodes. The position in the message is that of
// the element's start tag: 22 characters of root tag, 13 of preferences and 21 of ports come
// before it, hence column 57.
TEST(ReadPreferences, TwoTextNodesInTheOverrideAreAnError) {
  Parsed parsed(
      "<ziradizi status=\"ok\"><preferences><ports use=\"product\"><master_site_override>a"
      "<!-- x -->b</master_site_override></ports></preferences></ziradizi>");
  WebPreferences prefs;
  // Caught by hand because the text is checked as well as the type. FAIL() is reached only if
  // nothing was thrown.
  try {
    readPreferences(parsed.first(), prefs);
    FAIL() << "no error";
  } catch (const tinybind::err& e) {
    EXPECT_EQ(e.text, "There is not only text node in element 'master_site_override' (row:1 col:57)");
  }
}

TEST(PreferencesRequest, OfficialSourceWithoutProxy) {
  WebPreferences prefs;
  prefs.targetPath = "/root/holvantis";
  // Code 3 leaves the ports element out of the request altogether.
  prefs.portsSource = 3;
  // Other fields left unset are still written, as empty attributes or "false", so the elements
  // keep their shape. The request ends with a line feed, unlike the icon request.
  EXPECT_EQ(preferencesRequest(prefs),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><request><command "
            "value=\"set_preferences\" /><preferences><source type=\"tarvo\"><mirror src=\"\" />"
            "<source path=\"\" /><target path=\"/root/holvantis\" /></source><proxy use=\"false\" "
            "host=\"\" port=\"\"><auth use=\"false\" user=\"\" password=\"\" /></proxy>"
            "</preferences></request>\n");
}

// TinyXML writes a control character in text as a hex entity, so the line feed of the override
// travels as &#x0A; and can't be lost to white space handling at the other end.
TEST(PreferencesRequest, PortsElementsInOrderAndValuesEscaped) {
  WebPreferences prefs;
  prefs.sourceType = 2;
  prefs.sourcePath = "/a&b<\"c\"";
  prefs.portsSource = 2;
  prefs.portsTarball = "http://t/";
  prefs.portsDir = "/usr/ports";
  prefs.useCvsup = true;
  prefs.cvsupUrl = "cv";
  prefs.masterSiteOverride = "one\ntwo";
  const std::string request = preferencesRequest(prefs);
  EXPECT_NE(request.find("<source type=\"local\"><mirror src=\"\" /><source "
                         "path='/a&amp;b&lt;&quot;c&quot;' />"),
            std::string::npos)
      << request;
  EXPECT_NE(request.find("<ports use=\"custom\"><tarball src=\"http://t/\" /><target "
                         "path=\"/usr/ports\" /><cvsup use=\"true\" from=\"cv\" />"
                         "<master_site_override>one&#x0A;two</master_site_override></ports>"),
            std::string::npos)
      << request;
  // Only the code changes here. The target now follows the ports tag directly, so the tarball is
  // sent for "custom" alone although portsTarball is still set.
  prefs.portsSource = 1;
  EXPECT_NE(preferencesRequest(prefs).find("<ports use=\"product\"><target "),
            std::string::npos);
  prefs.portsSource = 0;
  EXPECT_NE(preferencesRequest(prefs).find("<ports use=\"system\"><target "), std::string::npos);
}

TEST(SourceTypeOptions, MarksTheSelectedSource) {
  // The old content must be gone afterwards: the function replaces the string and does not append
  // to it.
  std::string out = "old";
  sourceTypeOptions(out, 2);
  const std::string blanks(14, ' ');
  EXPECT_EQ(out, blanks + "<option value=\"official\">" +
                     Messages::getMessage("web_official_server") + "</option>\n" + blanks +
                     "<option value=\"mirror\">" + Messages::getMessage("web_mirror_server") +
                     "</option>\n" + blanks + "<option value=\"local\" selected>" +
                     Messages::getMessage("web_local_media") + "</option>\n");
}

}  // namespace
