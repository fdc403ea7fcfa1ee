// The components page over a small tree built in code: the header with its
// count, the numbering (required, radio members, legacy components left
// out), the refusals of a required, an unavailable and an up-to-date
// component, the up-to-date radio member, and the end when everything is
// up to date.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/build_manager.h"
#include "components/tests/component_fixture.h"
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

TEST(ComponentsPage, EverythingUpToDateEndsWithoutReading) {
  Page page;
  page.tree.top("base", kUpToDate);
  page.tree.top("docs", kUpToDate);
  FakeConsole console("1\n");
  EXPECT_EQ(page.show(), textui::kQuit);
  EXPECT_EQ(console.text(), "\n" + TextDialog::text("components_allready_installed") + "\n");
  EXPECT_EQ(console.rest(), "1\n");
}

}  // namespace
