/*
 * Checks how a product list in XML becomes HTML table rows and a number whose bits tell which
 * actions are on offer. The helpers release() and installed() build the XML, and summarize()
 * parses it and passes the root element to productsSummaryRows(). The tests then look for pieces
 * of the rows, or compare them whole, and check the flags. Expected texts come from the same
 * message catalogue as the page texts, so a changed wording does not break them.
 */
#include "webserver/pages/summary_rows.h"

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "webserver/pages/tests/pages_test_support.h"

using pages_test::has;

namespace {
// As a function this looks the message up while a test runs, not during static initialisation
// before main().
const std::string upgradeNote() { return "<span class=\"note\">" + Messages::getMessage("web_product_upgrade_avail") + "</span>"; }
const std::string updateNote() { return "<span class=\"note\">" + Messages::getMessage("web_product_update_avail") + "</span>"; }
}  // namespace

namespace {

struct Summary {
  std::string rows;
  // Bits that add up over the releases: 1 for an install or upgrade, 2 for an update, 4 for
  // components that can be added.
  int flags = 0;
};

// The document lives only in this function; the result holds its own strings and may outlive it.
Summary summarize(const std::string& products) {
  TiXmlDocument doc;
  pages_test::parse(doc, "<products>" + products + "</products>");
  Summary s;
  productsSummaryRows(doc.RootElement(), s.rows, s.flags);
  return s;
}

// `more` is pasted in as ready attributes and nothing is escaped, so callers must pass text that
// is valid inside XML.
std::string release(const std::string& action, const std::string& version, const std::string& more = "") {
  return "<release id=\"r" + version + "\" action=\"" + action + "\" version=\"" + version + "\" " + more + "/>";
}

std::string installed(const std::string& releases, const std::string& current = "10.0") {
  return "<product id=\"tarvo\" name=\"Tarvo\" current_version=\"" + current + "\"><releases>" + releases +
         "</releases></product>";
}

// All cases use an installed version of 10.0. Versions are compared by number: 10.0 wins over 5.0,
// although it sorts lower as text. An up2date release counts only when its version is the
// installed one and its component count is a number above zero.
TEST(SummaryRows, OffersAndNotesFollowVersionOrder) {
  struct Case {
    const char* what;
    std::string releases;
    std::string cell;  // the row's td content
    // In the combined case upgrade 11.0 sets 1 and the updates set 2, which gives 3. Update 10.5
    // is listed as an offer, while 10.0 equals the installed version and adds only the note.
    int flags;
  } cases[] = {
      {"newest upgrade by version order", release("upgrade", "5.0") + release("upgrade", "10.0"),
       upgradeNote() + " <span>v. 10.0</span>", 1},
      {"first of two equal upgrades keeps its link",
       release("upgrade", "11.0", "details_url=\"http://a.example/\"") +
           release("upgrade", "11.0", "details_url=\"http://b.example/\""),
       "<span>v. 11.0 <a href=\"http://a.example/\" target=\"_blank\">", 1},
      {"update of the installed release is a note only", release("update", "10.0"),
       "<td>" + updateNote() + "</td>", 2},
      {"upgrade and update together",
       release("upgrade", "11.0") + release("update", "10.5") + release("update", "10.0"),
       upgradeNote() + " <span>v. 11.0</span><br /> <span>v. 10.5</span><br />" + updateNote(),
       3},
      {"up2date with components to add", release("up2date", "10.0", "num_of_not_installed_components=\"3\""),
       "<td></td>", 4},
      {"no count", release("up2date", "10.0", "num_of_not_installed_components=\"0\""), "<td></td>", 0},
      {"count without digits", release("up2date", "10.0", "num_of_not_installed_components=\"x\""), "<td></td>", 0},
      {"count of another release", release("up2date", "9.0", "num_of_not_installed_components=\"3\""), "<td></td>", 0},
      {"unreadable version left out, row kept", release("upgrade", "") + release("upgrade", "12.0"),
       upgradeNote() + " <span>v. 12.0</span>", 1},
  };
  for (const Case& c : cases) {
    Summary s = summarize(installed(c.releases));
    EXPECT_TRUE(has(s.rows, c.cell)) << c.what << "\n" << s.rows;
    EXPECT_EQ(c.flags, s.flags) << c.what;
    // The heading must be the same whatever the releases are, so a case with an empty cell still
    // proves that the row is there.
    EXPECT_TRUE(has(s.rows, "<tr>\n          <th><div class=\"product\" style=\"background-image: "
                            "url('/get_enabled_product_icon?prod_id=tarvo');\">Tarvo <span>v. 10.0</span></div></th>"))
        << c.what;
  }
}

TEST(SummaryRows, NotInstalledProductShowsDisabledIconAndSiteLink) {
  Summary s = summarize("<product id=\"other\" name=\"Other\"><product_site src=\"http://other.example/\"/><releases>" +
                        release("install", "1.0") + "</releases></product>");
  // The whole row is compared, spaces and line breaks included, so a change of layout in the row
  // code must be made here too.
  EXPECT_EQ("<tr>\n          <th><div class=\"product disabled\" style=\"background-image: "
            "url('/get_disabled_product_icon?prod_id=other');\">Other <span class=\"status\">" +
                Messages::getMessage("web_product_not_installed") +
                "</span></div></th>\n          <td><a href=\"http://other.example/\" target=\"_blank\">" +
                Messages::getMessage("web_product_details") + "</a></td>\n        </tr>",
            s.rows);
  EXPECT_EQ(1, s.flags);
}

// Product a lacks a name. Product b has a release with no version attribute, which costs it the
// row, while the empty version in the first test costs only that release. The update of b still
// sets its flag, so flags can be set without a row.
TEST(SummaryRows, IncompleteProductsGiveNoRow) {
  Summary s = summarize("<product id=\"a\"><releases/></product>"
                        "<product id=\"b\" name=\"B\" current_version=\"1\"><releases>" +
                        release("update", "2") + "<release id=\"x\" action=\"upgrade\"/></releases></product>");
  EXPECT_EQ("", s.rows);
  EXPECT_EQ(2, s.flags);
}

// The parser turns the entities back into raw characters, so the row code has to encode them
// again: percent codes in the icon address (& becomes %26) and HTML entities in the name. A link
// with a script scheme is dropped in either spelling, and its text stays.
TEST(SummaryRows, HostileValuesAreTextAndUnsafeLinksAreNoLinks) {
  Summary s = summarize(
      "<product id=\"a&amp;b'&quot;\" name=\"&lt;img src=x onerror=alert(1)&gt;\">"
      "<product_site src=\"javascript:alert(1)\"/><releases>" +
      release("upgrade", "2.0", "details_url=\"JavaScript:alert(1)\"") + "</releases></product>");
  EXPECT_FALSE(has(s.rows, "<img"));
  EXPECT_FALSE(has(s.rows, "javascript:"));
  EXPECT_FALSE(has(s.rows, "JavaScript:"));
  EXPECT_TRUE(has(s.rows, "prod_id=a%26b%27%22');\">&lt;img src=x onerror=alert(1)&gt; <span"));
  EXPECT_TRUE(has(s.rows, "<span>v. 2.0 " + Messages::getMessage("web_prodversion_details") + "</span>"));
  // The cell opens directly with the note, so the refused site link left nothing in front of it.
  EXPECT_TRUE(has(s.rows, "<td><span class=\"note\">"));
}

}  // namespace
