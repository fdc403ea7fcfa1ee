// The component parameters page over settings declared in code: the page's
// modes, the asking walk by type, the redefinition of one component and the
// secret values read without echo.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/param_manager.h"
#include "components/tests/param_fixture.h"
#include "core/tests/test_support.h"
#include "textui/tests/console_fixture.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace {

using textui_test::FakeConsole;

// A page answer that is not offered brings this notice, which waits for Enter. A scripted input
// therefore needs one more line after each such answer: in "r\n\nl\n" the empty line closes the
// notice and l is the next answer.
const char kListed[] = "\n\nPlease type one of the listed characters.\n(press Enter to continue) ";

// Components named `names`, each with the settings of `xml`, in one
// parameter manager, all of the product "tarvo", so a setting that `xml`
// declares is declared once per component.
class Settings {
 public:
  // Each component gets its name before its settings are declared for it. The manager is handed a
  // plain pointer, while ownership stays in `components`.
  Settings(const std::vector<std::string>& names, const std::string& xml) : manager(home.path()) {
    for (const std::string& name : names) {
      components.push_back(param_test::componentOf("tarvo"));
      components.back()->name = name;
      param_test::declare(manager, components.back().get(), xml);
    }
  }
  // Counts through manager.params in the manager's order and picks the parameters whose first
  // owner is this very component, compared by address because the components share one product.
  // Both indexes start at 0, so param(0, 1) is the second setting of the first component. With too
  // few settings the result is a null ParamPtr.
  ParamPtr param(std::size_t component, std::size_t index = 0) const {
    std::size_t seen = 0;
    for (const ParamPtr& p : manager.params) {
      if (p->getOwners().front().get() != components[component].get()) continue;
      if (seen++ == index) return p;
    }
    return ParamPtr();
  }

  // The components outlive the manager, which saves into a home of the
  // test's own when it goes.
  core_test::TempDir home;
  std::vector<std::unique_ptr<RkComponent> > components;
  param_test::FakeSource source;
  // Kept as the last member: it is built after `home`, whose path it takes, and destroyed before
  // the members above it.
  ParamManager manager;
};

// The setting has no default value, so a parameter counts as undefined until a test sets it.
const char kOneString[] =
    "<settings><setting id=\"s\" type=\"string\"><name>s</name><description>S</description>"
    "</setting></settings>";

TEST(OptionsPage, ModesAndLetters) {
  Settings some({"a", "b", "c"}, kOneString);
  some.param(0)->setValue("set");
  {
    // One of three components has its value, so the page reports 3 components and 2 undefined. In
    // this state r is refused and l goes back.
    FakeConsole console("r\n\nl\n");
    textui::TextDlgOptions page(&some.manager);
    EXPECT_EQ(page.show(), textui::kBack);
    const std::string text = console.text();
    EXPECT_NE(text.find("3" + textui::TextDialog::text("options_page_body1") +
                        "Parameters are not yet defined for 2 components.\n\n" +
                        textui::TextDialog::text("options_page_bottom2")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(kListed), std::string::npos);
  }
  {
    FakeConsole console("q\n");
    textui::TextDlgOptions page(&some.manager);
    EXPECT_EQ(page.show(), textui::kQuit);
  }

  Settings none({"a"}, kOneString);
  {
    // With nothing defined yet, both r and u are refused, each followed by the Enter that closes
    // the notice, and no component is asked before q.
    FakeConsole console("r\n\nu\n\nq\n");
    textui::TextDlgOptions page(&none.manager);
    EXPECT_EQ(page.show(), textui::kQuit);
    EXPECT_EQ(console.text().find("1) Component"), std::string::npos);
  }

  Settings all({"a"}, kOneString);
  all.param(0)->setValue("v");
  {
    // With every value set, n leaves the page without asking for a component.
    FakeConsole console("n\n");
    textui::TextDlgOptions page(&all.manager);
    EXPECT_EQ(page.show(), textui::kNext);
    EXPECT_EQ(console.text().find("1) Component"), std::string::npos);
  }
  {
    // Here r is accepted and starts the walk: w replaces the offered v, and the last empty line
    // accepts going on after the component.
    FakeConsole console("r\nw\n\n");
    textui::TextDlgOptions page(&all.manager);
    EXPECT_EQ(page.show(), textui::kNext);
    EXPECT_NE(console.text().find("\n\n1) Component: a\n\nS\ns [v]: "), std::string::npos)
        << console.text();
    EXPECT_EQ(all.param(0)->getValue(), "w");
  }
}

TEST(OptionsPage, TypesOfParameters) {
  Settings settings(
      {"base"},
      "<settings>"
      "<setting id=\"e\" type=\"enum\" default-value=\"z\"><name>e</name><description>Pick</description>"
      "<choice id=\"x\"><name>Ex</name></choice><choice id=\"y\"><name>Why</name></choice>"
      "<choice id=\"z\"><name>Zed</name></choice></setting>"
      "<setting id=\"t\" type=\"static-text\" default-value=\"fixed\"><name>t</name>"
      "<description>Note</description></setting>"
      "<setting id=\"h\" type=\"hidden\" default-value=\"secret-h\"><name>h</name></setting>"
      "<setting id=\"k\" type=\"string\" behaviour=\"secure\" default-value=\"abcd\"><name>k</name>"
      "<description>Key</description></setting>"
      "<setting id=\"b\" type=\"boolean\" default-value=\"true\"><name>b</name>"
      "<description>Flag</description></setting>"
      "</settings>");
  // In order: n starts the walk; 0 and 9 lie outside the choices 1 to 3 and each needs an Enter to
  // close the notice; an empty line takes item 3; "maybe" is refused by the boolean; an empty line
  // takes yes; the last one leaves the component. The static, hidden and secure settings use up
  // none of these lines.
  FakeConsole console("n\n0\n\n9\n\n\nmaybe\n\n\n");
  console.hidden = {""};
  textui::TextDlgOptions page(&settings.manager);
  EXPECT_EQ(page.show(), textui::kNext);
  const std::string text = console.text();
  EXPECT_NE(text.find("Pick\n  1) Ex\n  2) Why\n  3) Zed\nEnter a number to select an item [3]: " +
                      std::string(kListed) + "Enter a number to select an item [3]: " + kListed +
                      "Enter a number to select an item [3]: "),
            std::string::npos)
      << text;
  // The stored value is the id of the choice, not the number 3 that was offered nor its name Zed.
  EXPECT_EQ(settings.param(0, 0)->getValue(), "z");
  EXPECT_NE(text.find("\nNote\nt: fixed\n\n"), std::string::npos);
  EXPECT_EQ(settings.param(0, 1)->getValue(), "fixed");
  EXPECT_EQ(settings.param(0, 2)->getValue(), "secret-h");
  // A hidden setting keeps its default without its value showing up on the console.
  EXPECT_EQ(text.find("secret-h"), std::string::npos);
  // The secure value: its default as stars, read without echo.
  EXPECT_NE(text.find("Key\nk [****]: "), std::string::npos);
  // An empty entry keeps the default after a single read, with no retyping.
  EXPECT_EQ(console.hiddenReads, 1);
  EXPECT_EQ(settings.param(0, 3)->getValue(), "abcd");
  EXPECT_NE(text.find("Flag\nb [yes]: "), std::string::npos);
  // Unlike the enum, a refused boolean prints its reason and asks again at once, without waiting
  // for Enter.
  EXPECT_NE(text.find("b [yes]: " + core_test::catalogue("err_bool_val", "maybe", "b") +
                      "\nb [yes]: "),
            std::string::npos)
      << text;
  EXPECT_EQ(settings.param(0, 4)->getValue(), "true");
}

// A refused value is followed by why, then asked again: the type's text
// when nothing is declared, else the declared message with the validation's
// own text.
TEST(OptionsPage, ARefusedValueSaysWhy) {
  Settings settings({"base"},
                    "<settings>"
                    "<setting id=\"m\" type=\"email\"><name>m</name><description>Mail</description>"
                    "</setting>"
                    "<setting id=\"r\" type=\"path\" exists=\"false\"><name>r</name>"
                    "<description>Root</description><error-message>Root!</error-message></setting>"
                    "</settings>");
  // "admin" and then the empty line are both refused by the e-mail setting, which has no default
  // to fall back on. "var/www" is refused because it does not start at the root. The last empty
  // line ends the component.
  FakeConsole console("n\nadmin\n\na@b.example\nvar/www\n/srv/www\n\n");
  textui::TextDlgOptions page(&settings.manager);
  EXPECT_EQ(page.show(), textui::kNext);
  const std::string text = console.text();
  EXPECT_NE(text.find("Mail\nm: " + core_test::catalogue("err_not_email") + "\nm: " +
                      core_test::catalogue("err_not_email") + "\nm: Root\n"),
            std::string::npos)
      << text;
  // The declared message comes first, then " - " and the validation's reason.
  EXPECT_NE(text.find("Root\nr: Root! - " + core_test::catalogue("param_path_not_full") +
                      "\nr: "),
            std::string::npos)
      << text;
  EXPECT_EQ(settings.param(0, 0)->getValue(), "a@b.example");
  EXPECT_EQ(settings.param(0, 1)->getValue(), "/srv/www");
}

// R after the second of three components asks only that one again,
// numbered 1, then goes on; unselected components are never asked.
TEST(OptionsPage, RedefineOneComponent) {
  Settings settings({"a", "b", "c", "d"}, kOneString);
  settings.components[3]->selected = false;
  // The walk takes 1 for a and Enter, 2 for b and then r, 22 for b again and Enter, and 3 for c
  // and Enter.
  FakeConsole console("n\n1\n\n2\nr\n22\n\n3\n\n");
  textui::TextDlgOptions page(&settings.manager);
  EXPECT_EQ(page.show(), textui::kNext);
  const std::string text = console.text();
  EXPECT_NE(text.find("1) Component: a"), std::string::npos);
  EXPECT_NE(text.find("2) Component: b"), std::string::npos);
  // The first time b was numbered 2, so this heading can come only from the second asking. The
  // searches below start here to leave out the first round's text.
  const std::size_t again = text.find("1) Component: b");
  ASSERT_NE(again, std::string::npos) << text;
  // The second asking offers the value typed a moment ago as its default, so the first answer had
  // already been stored.
  EXPECT_NE(text.find("s [2]: ", again), std::string::npos);
  EXPECT_NE(text.find("2) Component: c", again), std::string::npos);
  EXPECT_EQ(text.find("Component: d"), std::string::npos);
  EXPECT_EQ(settings.param(1)->getValue(), "22");
  EXPECT_EQ(settings.param(2)->getValue(), "3");
}

}  // namespace
