/*
 * Checks how product selection turns product and release XML into table rows, script fragments and
 * a "best with" notice. rows wraps product elements in a root and passes each to addProductRow,
 * which collects its results in one PageVars; options builds release lists for the preselection
 * and the option markup directly. The expectations tie the parts together: ids in the markup, the
 * script cases and the recheck calls have to agree for the page to work.
 */
#include "webserver/pages/product_selection.h"

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "webserver/pages/tests/pages_test_support.h"

using pages_test::count;
using pages_test::has;

namespace {

PageVars rows(const std::string& products) {
  TiXmlDocument doc;
  pages_test::parse(doc, "<products>" + products + "</products>");
  PageVars vars;
  for (const TiXmlElement* p = doc.RootElement()->FirstChildElement("product"); p != nullptr;
       p = p->NextSiblingElement("product")) {
    addProductRow(p, vars);
  }
  return vars;
}

std::vector<ReleaseOption> options(const std::vector<std::pair<const char*, bool> >& releases) {
  std::vector<ReleaseOption> list;
  for (const auto& r : releases) {
    ReleaseOption o;
    // The id differs from the version, "r2.0" against "2.0", so the markup check can tell which of
    // them becomes the value and which the label.
    o.id = std::string("r") + r.first;
    o.version = r.first;
    o.selected = r.second;
    list.push_back(o);
  }
  return list;
}

// Without a mark the highest version wins, compared by number, so 10.0 beats 2.0, and the first of
// two equals is kept. A marked release holds against newer ones after it: 1.0 marked, then 3.0,
// gives index 0. It doesn't displace a newer one before it: 3.0, then 2.0 marked, also gives 0.
TEST(ProductSelection, PreselectionFollowsMarksAndVersionOrder) {
  struct Case {
    std::vector<std::pair<const char*, bool> > releases;
    // Index into releases as listed; the lists are deliberately not all sorted by version.
    std::size_t chosen;
  } cases[] = {
      {{{"1.0", false}, {"2.0", true}, {"1.5", false}}, 1},
      {{{"3.0", false}, {"2.0", true}}, 0},
      {{{"1.0", false}, {"3.0", false}, {"2.0", false}}, 1},
      {{{"2.0", false}, {"10.0", false}, {"10.0", false}}, 1},
      {{{"1.0", true}, {"3.0", false}}, 0},
      {{{"1.0", false}, {"3.0", false}, {"4.0", true}}, 2},
      {{{"1.0", false}, {"2.0", true}, {"3.0", false}}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.chosen, preselectedRelease(options(c.releases))) << c.releases.size() << " " << c.releases[0].first;
  }
  std::string markup;
  writeReleaseOptions(options({{"1.0", false}, {"2.0", true}, {"1.5", false}}), markup);
  // The options keep the order of the list, and selected="" goes to the release that the first row
  // of the table picks.
  EXPECT_EQ("<option value=\"r1.0\">1.0</option><option value=\"r2.0\" selected=\"\">2.0</option>"
            "<option value=\"r1.5\">1.5</option>",
            markup);
}

// With 10.0 installed, 9.5 is older and 10.0 is equal, so only 10.2 is offered, labelled by its
// name attribute instead of its version.
TEST(ProductSelection, InstalledProductOffersOnlyNewerReleases) {
  PageVars vars = rows("<product id=\"tarvo\" name=\"Tarvo\" current_version=\"10.0\"><releases>"
                       "<release id=\"a\" version=\"9.5\"/><release id=\"b\" version=\"10.0\"/>"
                       "<release id=\"c\" version=\"10.2\" name=\"Tarvo 10.2\"><installation_types>"
                       "<type name=\"Typical\" description=\"d\"/></installation_types></release>"
                       "</releases></product>");
  const std::string& row = vars["products_list"];
  EXPECT_TRUE(has(row, "<option value=\"c\" selected=\"\">Tarvo 10.2</option></select>"));
  EXPECT_EQ(1u, count(row, "<option"));
  EXPECT_TRUE(has(row, "/get_enabled_product_icon?prod_id=tarvo"));
  // The offered release has an installation type, but an installed product gets no type select, no
  // script case for it and no setInstallationTypes call.
  EXPECT_FALSE(has(row, "itypes_"));
  EXPECT_EQ("", vars["install_type_choose"]);
  EXPECT_EQ("\tprodSelect('tarvo');\n", vars["recheck_calls"]);
  EXPECT_TRUE(has(vars["recheck_submit_code"], "\t\tselectedProducts += 'tarvo';\n"));
}

TEST(ProductSelection, NewProductFillsInstallationTypesByScript) {
  PageVars vars = rows("<product id=\"other\" name=\"Other\" selected=\"true\"><releases>"
                       "<release id=\"o1\" version=\"1.0\"/>"
                       "<release id=\"o2\" version=\"2.0\"><installation_types>"
                       "<type name=\"Typical\" description=\"Most &lt;used&gt;\"/><type name=\"Full\" description=\"All\"/>"
                       "<type name=\"NoDescription\"/></installation_types></release>"
                       "</releases></product>");
  const std::string& row = vars["products_list"];
  EXPECT_TRUE(has(row, "<th>Install version:</th>"));
  EXPECT_TRUE(has(row, "onclick=\"setInstallationTypes('other')\""));
  // The type select is rendered empty; the script fills it from the case of the chosen release.
  EXPECT_TRUE(has(row, "id=\"itypes_other\" onclick=\"setITypeDesc('other')\"></select>"));
  EXPECT_TRUE(has(row, "id=\"other_itypes_desc\">Install the most used components</td>"));
  EXPECT_TRUE(has(row, " checked=\"\" value=\"other\" id=\"checker_other\""));
  EXPECT_TRUE(has(row, "/get_disabled_product_icon?prod_id=other"));
  // Release o1 has no types and so gets no case, and the type without a description is left out of
  // the options.
  EXPECT_EQ("\t\tcase 'o2':\n"
            "\t\t\tinstTypes.options[instTypes.options.length] = new Option('Typical', 'Typical');\n"
            "\t\t\tinstTypes.options[instTypes.options.length] = new Option('Full', 'Full');\n\t\t\tbreak;\n",
            vars["install_type_choose"]);
  EXPECT_TRUE(has(vars["install_type_desc_set"],
                  "\t\tcase 'o2_Typical':\n\t\t\tdocument.getElementById(prodId + '_itypes_desc').innerHTML = "
                  "'Most \\u0026lt;used\\u0026gt;';\n"));
  // The product is selected first and its types are filled afterwards; the exact comparison fixes
  // this order.
  EXPECT_EQ("\tprodSelect('other');\n\tsetInstallationTypes('other');\n", vars["recheck_calls"]);
}

// Three ways to give no row: no release newer than the installed one, a product without an id, and
// releases that lack an id or a version.
TEST(ProductSelection, ProductsWithoutOfferOrAttributesGiveNothing) {
  PageVars vars = rows("<product id=\"t\" name=\"T\" current_version=\"2.0\"><releases>"
                       "<release id=\"a\" version=\"1.0\"/><release id=\"b\" version=\"2.0\"/></releases></product>"
                       "<product name=\"NoId\"><releases><release id=\"a\" version=\"1.0\"/></releases></product>"
                       "<product id=\"x\" name=\"X\"><releases><release version=\"1.0\"/><release id=\"a\"/>"
                       "</releases></product>");
  // Tested on the whole map, which shows that not even an empty entry was made for a skipped
  // product.
  EXPECT_TRUE(vars.empty());
}

TEST(ProductSelection, HostileValuesStayText) {
  PageVars vars = rows("<product id=\"a'b\" name=\"&lt;img src=x onerror=alert(1)&gt;\"><releases>"
                       "<release id=\"&quot;&gt;&lt;script&gt;\" version=\"1.0\"><installation_types>"
                       "<type name=\"&lt;/script&gt;\" description=\"&lt;img src=x&gt;\"/></installation_types>"
                       "</release></releases></product>");
  const std::string& row = vars["products_list"];
  EXPECT_FALSE(has(row, "<img"));
  EXPECT_FALSE(has(row, "<script"));
  // The same id a'b is escaped differently by place: as a script string inside an attribute here,
  // as an HTML attribute for the checkbox id, and percent-encoded in the icon address.
  EXPECT_TRUE(has(row, "onclick=\"prodSelect('" + jsAttributeEscape("a'b") + "')\""));
  EXPECT_TRUE(has(row, "id=\"checker_a&#39;b\""));
  EXPECT_TRUE(has(row, "prod_id=a%27b"));
  // A literal closing script tag would end the script block even from inside a string.
  EXPECT_FALSE(has(vars["install_type_choose"], "</script>"));
  EXPECT_FALSE(has(vars["install_type_desc_set"], "<img"));
  // An id that isn't plain is put in double quotes before the script escaping, while "tarvo" above
  // is added bare.
  EXPECT_TRUE(has(vars["recheck_submit_code"], "selectedProducts += '" + jsEscape("\"a'b\"") + "';"));
}

TEST(ProductSelection, BestWithNoticeListsCompleteLinesOnly) {
  TiXmlDocument doc;
  pages_test::parse(doc, "<bestwith_info>"
                         "<product id=\"t\" description=\"Tarvo\" version=\"10\">"
                         "<bestwith id=\"o\" description=\"Other\" version=\"2\" instead_of=\"1\"/>"
                         "<bestwith id=\"p\" description=\"Late\" version=\"3\" instead_of=\"1\"/></product>"
                         "<product id=\"u\" description=\"NoVersion\"><bestwith description=\"B\" version=\"1\" instead_of=\"0\"/></product>"
                         "</bestwith_info>");
  PageVars vars;
  addBestWithNotice(doc.RootElement(), vars);
  const std::string& box = vars["bestwith_notice"];
  // Of the two bestwith entries of the first product only the first is listed. The second product
  // has no version, so it gives no line.
  EXPECT_EQ(1u, count(box, "<li>"));
  EXPECT_TRUE(has(box, "<li>Tarvo v.10" + Messages::getMessage("web_works_better") + "Other v.2.<br />" +
                           Messages::getMessage("web_instead_of") + "Other v.1</li>"));
  EXPECT_FALSE(has(box, "Late"));
  // Position 0 means that the box opens with the warning and its intro, ahead of the list.
  EXPECT_EQ(0u, box.find("<div class=\"msg-warning\"><p>" + Messages::getMessage("web_bestwith_intro")));
}

}  // namespace
