// The components page over a small tree built in code: the header with its
// count, the numbering (required, radio members, legacy components left
// out), the refusals of a required, an unavailable and an up-to-date
// component, the up-to-date radio member, the switch away from a required
// radio member, and the end when everything is
// up to date; the letters at the top level and inside a subgroup, and the
// product lines of two offered products.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/build_manager.h"
#include "components/rk_group.h"
#include "components/tests/component_fixture.h"
#include "core/tests/test_support.h"
#include "textui/tests/console_fixture.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace {

using component_test::Tree;
using textui::TextDialog;
using textui_test::FakeConsole;

// Status codes of a component: not installed, up to date, not available.
constexpr unsigned kNew = 1;
constexpr unsigned kUpToDate = 3;
constexpr unsigned kUnavailable = 4;

struct Page {
  Tree tree;
  std::unique_ptr<BuildManager> catalogue;

  Page() {
    tree.a->release.lock()->selected = true;
    catalogue.reset(new BuildManager({tree.a->release.lock()}));
  }
  // Shows the page over the console in place.
  int show() {
    textui::TextDlgComponents page(&tree.manager, catalogue.get());
    page.offeredProducts = {"A"};
    return page.show();
  }
};

TEST(ComponentsPage, NumberingAndTheRefusals) {
  Page page;
  RkComponent* base = page.tree.top("base", kNew);
  base->required = true;
  base->select(true);
  RkComponent* mysql = page.tree.make("mysql", kNew);
  RkComponent* pgsql = page.tree.make("pgsql", kUpToDate);
  page.tree.manager.nodes.push_back(page.tree.radio("db", {mysql, pgsql}, "mysql"));
  page.tree.top("old", kNew)->legacy = true;
  page.tree.top("broken", kUnavailable);
  page.tree.top("docs", kUpToDate);
  // 5: the up-to-date docs, 4: the unavailable one, 1: the required base,
  // 3: the up-to-date radio member becomes the chosen one; each refusal's
  // message takes the next line.
  FakeConsole console("5\n\n4\n\n1\n\n3\nq\n");
  EXPECT_EQ(page.show(), textui::kQuit);
  const std::string text = console.text();
  const std::string first =
      "Product components: A\n" + std::string(79, '=') + "\n\n 1 of 5 components selected\n";
  // The first showing, after the five line ends that stand for clearing.
  EXPECT_EQ(text.find(first), 5u) << text;
  const std::string nodes =
      " 1.  *  base description\n\n  db title\n 2. ( ) mysql description\n"
      " 3. (=) pgsql description\n\n 4. [!] broken description\n 5. [=] docs description\n";
  EXPECT_NE(text.find(nodes), std::string::npos) << text;
  EXPECT_EQ(text.find("old description"), std::string::npos) << "a legacy component is listed";
  std::size_t at = 0;
  for (const std::string& message :
       {std::string("The component docs is already installed."),
        std::string("The component A/broken is not available."),
        std::string("Unable to exclude the component A/base:\nit is required component.")}) {
    at = text.find("\n\n" + message + "\n", at);
    ASSERT_NE(at, std::string::npos) << "missing in order: " << message << "\n" << text;
  }
  EXPECT_NE(text.find(" 3. (*) pgsql description\n", at), std::string::npos) << text;
  EXPECT_TRUE(pgsql->selected);
  EXPECT_TRUE(base->selected);
}

// A radio member whose sibling is required: toggling it switches the group
// away from the required member, as any other toggle of a member does. The
// member not installed asks first about what it needs (Y takes docs too);
// the up-to-date one is chosen at once. No refusal is shown.
TEST(ComponentsPage, ARequiredAlternativeIsSwitchedAwayFrom) {
  Page page;
  page.tree.top("base", kNew);
  RkComponent* apache = page.tree.make("apache", kNew);
  RkComponent* nginx = page.tree.make("nginx", kNew);
  RkComponent* lighttpd = page.tree.make("lighttpd", kUpToDate);
  page.tree.manager.nodes.push_back(page.tree.radio("web", {apache, nginx, lighttpd}));
  RkComponent* docs = page.tree.top("docs", kNew);
  nginx->requiredNames = {"docs"};
  apache->setRequired();
  FakeConsole console("3\ny\nq\n");
  EXPECT_EQ(page.show(), textui::kQuit);
  const std::string text = console.text();
  EXPECT_NE(text.find(TextDialog::text("components_need_also")), std::string::npos) << text;
  EXPECT_NE(text.find(" 3. (*) nginx description\n"), std::string::npos) << text;
  EXPECT_TRUE(nginx->selected && docs->selected);
  EXPECT_FALSE(apache->selected || lighttpd->selected);
  EXPECT_TRUE(apache->required);

  FakeConsole again("4\nq\n");
  EXPECT_EQ(page.show(), textui::kQuit);
  EXPECT_NE(again.text().find(" 4. (*) lighttpd description\n"), std::string::npos) << again.text();
  EXPECT_TRUE(lighttpd->selected);
  EXPECT_FALSE(apache->selected || nginx->selected);
}

TEST(ComponentsPage, EverythingUpToDateEndsWithoutReading) {
  Page page;
  page.tree.top("base", kUpToDate);
  page.tree.top("docs", kUpToDate);
  FakeConsole console("1\n");
  EXPECT_EQ(page.show(), textui::kQuit);
  EXPECT_EQ(console.text(), "\n" + TextDialog::text("components_allready_installed") + "\n");
  EXPECT_EQ(console.rest(), "1\n");
}

// Product A: the required base (which needs docs and x1), the subgroup
// "extras" with x1 and x2, and docs; product B: bdoc.
struct TwoProducts {
  Tree tree;
  std::unique_ptr<BuildManager> catalogue;
  RkComponent* base;
  RkComponent* x1;
  RkComponent* x2;
  RkComponent* docs;
  RkComponent* bdoc;

  TwoProducts() {
    tree.a->release.lock()->selected = true;
    tree.b->release.lock()->selected = true;
    catalogue.reset(new BuildManager({tree.a->release.lock(), tree.b->release.lock()}));
    base = tree.top("base", kNew);
    base->required = true;
    base->select(true);
    base->requiredNames = {"docs", "x1"};
    boost::shared_ptr<RkSubGroup> extras(new RkSubGroup("extras", "extras title", tree.a->release.lock()));
    x1 = tree.make("x1", kNew);
    x2 = tree.make("x2", kNew);
    extras->children = {tree.node(x1), tree.node(x2)};
    tree.manager.nodes.push_back(extras);
    docs = tree.top("docs", kNew);
    bdoc = tree.top("bdoc", kNew, tree.b);
  }
  int show(const std::set<std::string>& offered) {
    textui::TextDlgComponents page(&tree.manager, catalogue.get());
    page.offeredProducts = offered;
    return page.show();
  }
};

const std::string kMainBottom = "\n" + TextDialog::text("components_page_bottom_head_main") +
                                TextDialog::text("components_page_bottom_toggle_groups") +
                                TextDialog::text("components_page_bottom_bottom_main");
const std::string kGroupBottom = "\n" + TextDialog::text("components_page_bottom_head_group") +
                                 TextDialog::text("components_page_bottom_toggle_components") +
                                 TextDialog::text("components_page_bottom_bottom_group");

// Two offered products: their lines come first and take 1 and 2, the
// current one's nodes follow from 3; 2 makes B current, 3 then toggles
// bdoc, 1 makes A current again.
TEST(ComponentsPage, TwoProductsAreListedAndChosenByNumber) {
  TwoProducts page;
  FakeConsole console("2\n3\n1\nq\n");
  EXPECT_EQ(page.show({"A", "B"}), textui::kQuit);
  const std::string text = console.text();
  const std::string head = "Primary components list\n" + std::string(79, '=') + "\n\n" +
                           TextDialog::text("components_page_body1") + "\n\n";
  const std::string first =
      head + "1. (*) A  ........ 3 of 4 components selected\n"
             "2. ( ) B  ........ 0 of 1 components selected\n"
             "\nPlease select the A components that you want to install:\n\n"
             " 3.  *  base description\n"
             " 4. [.] <+> extras title // 1 of 2 components selected\n"
             " 5. [*] docs description\n" +
      kMainBottom;
  const std::string productB =
      head + "1. ( ) A  ........ 3 of 4 components selected\n"
             "2. (*) B  ........ 0 of 1 components selected\n"
             "\nPlease select the B components that you want to install:\n\n"
             " 3. [ ] bdoc description\n" +
      kMainBottom;
  const std::string selected = "2. (*) B  ........ 1 of 1 components selected\n";
  const std::string againA = "1. (*) A  ........ 3 of 4 components selected\n";
  std::size_t at = 0;
  for (const std::string& expected : {first, productB, selected, againA}) {
    at = text.find(expected, at);
    ASSERT_NE(at, std::string::npos) << "missing in order:\n" << expected << "\n--- page:\n" << text;
  }
  EXPECT_TRUE(page.bdoc->selected);
}

// The letters, one row per cell of the table: at the top level and inside
// the subgroup (entered as item 2). Each row starts from a fresh tree and
// ends with Q.
TEST(ComponentsPage, LettersAtTheTopLevelAndInsideASubgroup) {
  struct Row {
    const char* what;
    std::string input;
    // The states of x1, x2 and docs at the end.
    bool x1, x2, docs;
    // A text the run must show, and whether the subgroup page is the last shown.
    std::string shows;
    bool endsInside;
  };
  const std::string listedOnly = "\n\n" + TextDialog::text("wizard_listed_only") + "\n";
  const std::vector<Row> rows = {
      {"A at the top", "a\nq\n", true, true, true, "", false},
      // docs and x1 come back: base needs them.
      {"D at the top", "d\nq\n", true, false, true, "", false},
      {"L at the top", "l\n\nq\n", true, false, true, listedOnly, false},
      {"A inside", "2\na\nq\n", true, true, true, "", true},
      // Inside the subgroup D takes x1 too.
      {"D inside", "2\nd\nq\n", false, false, true, "", true},
      {"P inside", "2\np\n\nq\n", true, false, true, listedOnly, true},
      {"N inside leaves", "2\nn\nq\n", true, false, true, "", false},
      {"L inside leaves", "2\nl\nq\n", true, false, true, "", false},
      {"Enter inside leaves", "2\n\nq\n", true, false, true, "", false},
      {"Q inside", "2\nq\n", true, false, true, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TwoProducts page;
    FakeConsole console(row.input);
    EXPECT_EQ(page.show({"A"}), textui::kQuit);
    const std::string text = console.text();
    EXPECT_EQ(page.x1->selected, row.x1);
    EXPECT_EQ(page.x2->selected, row.x2);
    EXPECT_EQ(page.docs->selected, row.docs);
    EXPECT_TRUE(page.base->selected);
    if (!row.shows.empty()) {
      EXPECT_NE(text.find(row.shows), std::string::npos) << text;
    }
    const std::size_t inside = text.rfind("Primary components list / extras\n");
    const std::size_t top = text.rfind("Product components: A\n");
    EXPECT_EQ(inside != std::string::npos && (top == std::string::npos || inside > top),
              row.endsInside)
        << text;
  }
  // The subgroup's page: its nodes numbered from 1, its own bottom.
  TwoProducts page;
  FakeConsole console("2\nq\n");
  page.show({"A"});
  const std::string inside = "Primary components list / extras\n" + std::string(79, '=') + "\n\n" +
                             TextDialog::text("components_page_body3") +
                             "\n\n 1. [*] x1 description\n 2. [ ] x2 description\n" + kGroupBottom;
  EXPECT_NE(console.text().find(inside), std::string::npos) << console.text();
}

// N with nothing selected at all: "components_atleast_one", and the page
// stays; after a selection N goes on.
TEST(ComponentsPage, NextNeedsASelection) {
  Tree tree;
  tree.a->release.lock()->selected = true;
  BuildManager catalogue({tree.a->release.lock()});
  tree.top("base", 4);
  RkComponent* docs = tree.top("docs", kNew);
  textui::TextDlgComponents page(&tree.manager, &catalogue);
  page.offeredProducts = {"A"};
  FakeConsole console("\n\n2\n\n");
  EXPECT_EQ(page.show(), textui::kNext);
  EXPECT_NE(console.text().find("\n\n" + TextDialog::text("components_atleast_one") + "\n"),
            std::string::npos)
      << console.text();
  EXPECT_TRUE(docs->selected);
}

}  // namespace
