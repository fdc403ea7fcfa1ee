// The installation-types, packages and disk-space pages over small models
// built in code, through consoles of string streams and the pager seam.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "components/component_manager.h"
#include "core/tests/test_support.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "services/reporter.h"
#include "textui/tests/console_fixture.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace {

using textui::TextDialog;
using textui_test::FakeConsole;

// Both page titles checked below are underlined with exactly 79 signs. The expected texts are
// compared character by character, so the length matters.
const std::string kRule = std::string(79, '=');
// Shown after an answer the page refuses. It waits for Enter, so in the typed input a refused
// answer costs one more blank line, as in "x\n\np\n": x is refused, the blank line confirms the
// message and p goes back.
const char kListed[] = "\n\nPlease type one of the listed characters.\n(press Enter to continue) ";

InstTypesData::type_t type(const std::string& name, const std::string& description) {
  InstTypesData::type_t t;
  t.name = name;
  t.description = description;
  return t;
}

// The order of the types is part of the tests: Typical comes first and starts selected, Full is
// second and Custom third. The id is what the page reports in its choices, the name is what it
// prints.
InstTypesData::product_t product(const std::string& id, const std::string& name) {
  InstTypesData::product_t p;
  p.id = id;
  p.name = name;
  p.types = {type("Typical", "Typical set"), type("Full", "Install all components."),
             type("Custom", "Custom components selection. Recommended only for experienced users.")};
  return p;
}

// The [N] at the end is the default answer, so a blank line in the typed input means N wherever
// this menu is waiting.
const char kTypesBottom[] =
    "\nN) Continue installation with selected type; P) Go the previous page; Q) Cancel installing;\n"
    "L) View or change components marked for installation;\n"
    "To select an installation type or choose another product, type the respective number;\n"
    "Select an action [N]: ";

// With a single product there is no product list, and the numbers 1 to 3 name the types directly.
TEST(InstTypesPage, OneProduct) {
  ComponentManager components;
  components.instTypes.products = {product("tarvo", "Tarvo")};
  const std::string page =
      "\n\n\n\n\nSelect the installation type for Tarvo\n" + kRule + "\n\n" +
      TextDialog::text("insttypes_page_body") + "\n\n" +
      " 1. (*) Typical\n       Typical set\n\n 2. ( ) Full\n       Install all components.\n\n"
      " 3. ( ) Custom\n       Custom components selection. Recommended only for experienced "
      "users.\n\n" +
      kTypesBottom;
  {
    FakeConsole console("\n");
    textui::TextDlgInstTypes types(&components);
    EXPECT_EQ(types.show(), textui::kNext);
    // The whole output is compared, so an additional prompt, a second printing or a changed blank
    // line fails here.
    EXPECT_EQ(console.text(), page);
  }
  {
    // 0 and 9 redraw silently; 3 chooses Custom; L then N clears the flag.
    FakeConsole console("0\n9\n3\nl\n\n");
    textui::TextDlgInstTypes types(&components);
    // This call reads 0, 9, 3 and l. L also ends the page with kNext, and customize is what tells
    // it apart from a plain N.
    EXPECT_EQ(types.show(), textui::kNext);
    EXPECT_TRUE(types.customize);
    EXPECT_EQ(types.choices, (std::vector<std::pair<std::string, std::string> >{{"tarvo", "Custom"}}));
    // The message for refused answers must be absent: a number outside the list is ignored, unlike
    // the letter x in the next block.
    EXPECT_EQ(console.text().find("Please type"), std::string::npos);
    // The same object is shown again and reads the blank line still left in the input. That N must
    // reset customize, otherwise the earlier L would stick.
    EXPECT_EQ(types.show(), textui::kNext);
    EXPECT_FALSE(types.customize);
  }
  {
    FakeConsole console("x\n\np\n");
    textui::TextDlgInstTypes types(&components);
    EXPECT_EQ(types.show(), textui::kBack);
    EXPECT_NE(console.text().find(kListed), std::string::npos);
  }
}

TEST(InstTypesPage, TwoProductsAndNone) {
  ComponentManager components;
  components.instTypes.products = {product("tarvo", "Tarvo"), product("other", "Other")};
  {
    // With two products the numbers run on: 1 and 2 are the products, 3 to 5 the types of the
    // product chosen above. So 2 moves to Other, 4 gives it Full, and the blank line is N. Tarvo
    // keeps its Typical.
    FakeConsole console("2\n4\n\n");
    textui::TextDlgInstTypes types(&components);
    EXPECT_EQ(types.show(), textui::kNext);
    EXPECT_EQ(types.choices, (std::vector<std::pair<std::string, std::string> >{
                                 {"tarvo", "Typical"}, {"other", "Full"}}));
    const std::string text = console.text();
    // These three searches follow the printings in turn: the start with Tarvo marked, the page
    // after 2 with Other marked, and the page after 4 with the new type of Other in brackets.
    EXPECT_NE(text.find(" 1. (*) Tarvo (Typical installation)\n 2. ( ) Other (Typical installation)\n\n"
                        "Select the installation type for Tarvo:\n\n 3. (*) Typical\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" 1. ( ) Tarvo (Typical installation)\n 2. (*) Other (Typical installation)\n"),
              std::string::npos);
    EXPECT_NE(text.find(" 2. (*) Other (Full installation)\n"), std::string::npos);
  }
  ComponentManager empty;
  // Without products the page has nothing to ask. It must return kNext without printing, and the
  // console has no input it could read.
  FakeConsole console("");
  textui::TextDlgInstTypes none(&empty);
  EXPECT_EQ(none.show(), textui::kNext);
  EXPECT_EQ(console.text(), "");
}

// The XML flag is static and outlives a test. It is cleared on both sides, so a test that sets it
// does not change the pages of the next one, even when an assertion ends it early.
class PackagesPage : public ::testing::Test {
 protected:
  PackagesPage() { Reporter::xml_output = false; }
  ~PackagesPage() override { Reporter::xml_output = false; }

  // The repository takes ownership and the returned pointer is for use in lists. Type 's' stands
  // for a package already in the system, 'b' for one to be installed and 'd' for a dummy. The
  // fixed i386 shows up in the printed names, such as zf-base-1.0-2.i386.
  Package* add(const char* name, const char* version, char type) {
    Package* package =
        repository.adoptPackage(std::unique_ptr<Package>(new Package(name, version)), nullptr);
    package->setType(type);
    package->setArch("i386");
    package->addProvide(std::string(name));
    return package;
  }

  // Owns the packages behind the raw pointers in the lists, so it has to outlive the pages. As a
  // fixture member it is destroyed after the locals of the test body.
  Repository repository;
};

TEST_F(PackagesPage, Counts) {
  add("up1", "1.0-1", 's');
  add("up2", "1.0-1", 's');
  add("gone", "1.0-1", 's');
  cpkgs_t list;
  for (const char* name : {"n1", "n2", "n3", "n4", "n5"}) list.push_back(add(name, "1.0-1", 'b'));
  // up1 and up2 are already in the system as 1.0-1, so their 2.0-1 counts as an upgrade and not as
  // an installation. The package gone is not in this list and counts for nothing.
  list.push_back(add("up1", "2.0-1", 'b'));
  list.push_back(add("up2", "2.0-1", 'b'));
  textui::DlgPackages* page;
  FakeConsole console("q\n");
  textui::TextDlgPackages five(list, &repository, false);
  page = &five;
  // The counts are complete once the page is constructed, before show(). Of the seven listed
  // packages n1 to n5 make 5 installations, and up1 and up2 make 2 upgrades.
  EXPECT_EQ(page->installCount, 5);
  EXPECT_EQ(page->upgradeCount, 2);
  EXPECT_EQ(page->removeCount, 0);
  EXPECT_EQ(five.show(), textui::kQuit);
  EXPECT_NE(console.text().find("There are 5 packages required"), std::string::npos);
  EXPECT_NE(console.text().find("There are 2 packages that need to be upgraded"), std::string::npos);
  // A count of zero leaves its sentence out of the page altogether.
  EXPECT_EQ(console.text().find("will be removed"), std::string::npos);

  // A dummy that obsoletes counts as one removal, even with an installed
  // namesake.
  Package* remover = add("gone", "9-1", 'd');
  remover->addObsolete("gone");
  textui::TextDlgPackages removal(cpkgs_t{remover}, &repository, false);
  EXPECT_EQ(removal.removeCount, 1);
  EXPECT_EQ(removal.upgradeCount, 0);
  EXPECT_EQ(removal.installCount, 0);
}

TEST_F(PackagesPage, KernelConfirmation) {
  Package* kernel = add("kernel", "2.6.18-1", 'b');
  // The rest depends on this: a package not recognised as a kernel would bring no question, and
  // the typed answers would go to the wrong prompts.
  ASSERT_TRUE(kernel->isKernel());
  const cpkgs_t list{kernel};
  // The six lines are three pairs of N and an answer to the kernel question: blank and blank,
  // blank and "no", blank and "Yes". The last pair alone leaves the page.
  FakeConsole console("\n\n\nno\n\nYes\n");
  textui::TextDlgPackages page(list, &repository, true);
  EXPECT_EQ(page.show(), textui::kNext);
  const std::string text = console.text();
  EXPECT_NE(text.find(TextDialog::text("packages_install_kernel")), std::string::npos);
  EXPECT_NE(text.find(TextDialog::text("kernel_in_install_list") + "kernel-2.6.18-1.i386\n" +
                      TextDialog::text("kernel_update_question")),
            std::string::npos)
      << text;
  // Enter and "no" keep the page: three printings in all.
  std::size_t pages = 0;
  // Counts the printings by their title, restarting one character after each match so that the
  // same match is not found twice.
  for (std::size_t at = text.find("Packages to install"); at != std::string::npos;
       at = text.find("Packages to install", at + 1)) {
    ++pages;
  }
  EXPECT_EQ(pages, 3u);
}

TEST_F(PackagesPage, PagerBranches) {
  const cpkgs_t list{add("zf-base", "1.0-2", 'b')};
  // The command is compared as a whole, with the quotes around the prompt text, because that is
  // the string handed to the pager seam.
  const std::string lessCommand =
      "less -m -C -Pm\"Use arrow keys for navigation and 'q' to return to installer\"";
  {
    // After less the page comes back at once, so no blank line follows s. The l then leaves with
    // kBack.
    FakeConsole console("s\nl\n");
    textui::TextDlgPackages page(list, &repository, false);
    EXPECT_EQ(page.show(), textui::kBack);
    // Trying "less --version" decides which pager is used. Its status 0 selects less, and any
    // other status leads to more in the next block.
    EXPECT_EQ(console.commands, std::vector<std::string>{"less --version"});
    EXPECT_EQ(console.pagers, std::vector<std::string>{lessCommand});
    EXPECT_EQ(console.pagerText, "  1. [I] zf-base-1.0-2.i386\n");
    EXPECT_EQ(console.text().find("(press Enter"), std::string::npos);
  }
  {
    // The blank line after s answers the Enter prompt that follows more.
    FakeConsole console("s\n\nl\n");
    console.lessStatus = 1;
    textui::TextDlgPackages page(list, &repository, false);
    EXPECT_EQ(page.show(), textui::kBack);
    EXPECT_EQ(console.pagers, std::vector<std::string>{"more -d"});
    EXPECT_NE(console.text().find("\n\n\n(press Enter to continue) "), std::string::npos);
  }
  {
    core_test::LogTail log;
    FakeConsole console("s\n\nl\n");
    // Neither pager is available now: the list goes to the console, the log gets a warning and no
    // pager is started.
    console.lessStatus = 1;
    console.moreExists = false;
    textui::TextDlgPackages page(list, &repository, false);
    EXPECT_EQ(page.show(), textui::kBack);
    EXPECT_TRUE(console.pagers.empty());
    EXPECT_NE(log.text().find("Warning: neither the 'less' nor the 'more' utility was found."),
              std::string::npos);
    EXPECT_NE(console.text().find("  1. [I] zf-base-1.0-2.i386\n\n\n\n\n(press Enter"),
              std::string::npos)
        << console.text();
  }
  {
    // A pager that cannot start: the list goes to the screen.
    FakeConsole console("s\n\nl\n");
    console.pagerStarts = false;
    textui::TextDlgPackages page(list, &repository, false);
    EXPECT_EQ(page.show(), textui::kBack);
    EXPECT_NE(console.text().find("  1. [I] zf-base-1.0-2.i386\n"), std::string::npos);
  }
  {
    // The blank lines belong to the Enter prompts after s and after the refused 5.
    FakeConsole console("s\n\n5\n\nl\n");
    Reporter::xml_output = true;
    textui::TextDlgPackages page(list, &repository, false);
    EXPECT_EQ(page.show(), textui::kBack);
    // With XML output no external command may run, not even the one that looks for less.
    EXPECT_TRUE(console.commands.empty());
    EXPECT_NE(console.text().find(kListed), std::string::npos);
  }
}

TEST_F(PackagesPage, ErrorsOfTheListGetTheOuterMessage) {
  const cpkgs_t list{add("zf-base", "1.0-2", 'b')};
  FakeConsole console("s\n");
  // Takes the console set up by the fake and replaces one function, so input and output still go
  // to the fake. FakeConsole puts back the console it replaced when it is destroyed, which also
  // removes this one.
  textui::Console broken = textui::console();
  // Looking for less is the first command S runs, so the error arises inside the listing and not
  // in the menu.
  broken.runCommand = [](const std::string&) -> int { throw error() << "cannot run"; };
  textui::setConsole(broken);
  textui::TextDlgPackages page(list, &repository, false);
  const auto e = core_test::thrown_error([&] { page.show(); });
  ASSERT_TRUE(e);
  // The page adds its own message in front of the cause and keeps the cause as the second line.
  EXPECT_EQ(e->getText(), "Unable to show the list of packages.\ncannot run\n");
  EXPECT_EQ(core_test::codes(*e), (std::vector<int>{4, 1, 1, 2}));
}

TEST(DiskSpacePage, PrintingAndAnswers) {
  {
    FakeConsole console("\n");
    // A need of 1 is small enough to be printed as 0.00 Mb and to let N go on.
    textui::TextDlgDiskSpace page({{"/", 1}});
    EXPECT_EQ(page.show(), textui::kNext);
    const std::string text = console.text();
    // Searching backwards from position 0 can match only at position 0, so this asks whether the
    // output starts with the text. What follows up to the menu is left unchecked.
    EXPECT_EQ(text.rfind("\n\n\n\n\nDisk space check\n" + kRule + "\n\n" +
                             "Following amount of diskpace required in directories:\n/: 0.00 Mb.\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find(".\n\n\nN) Next page; P) Go back;  Q) Cancel installing\nSelect an action [N]: "),
              std::string::npos);
  }
  {
    // Too much: N prints the page again without a message.
    FakeConsole console("n\n7\n\np\n");
    // This has to be more than the root directory has free, otherwise N would leave the page. The
    // 7 is refused with a message, the blank line confirms it and p goes back.
    textui::TextDlgDiskSpace page({{"/", 2000000000}});
    EXPECT_EQ(page.show(), textui::kBack);
    EXPECT_NE(console.text().find("You need to free up"), std::string::npos);
    EXPECT_NE(console.text().find(kListed), std::string::npos);
  }
  FakeConsole console("q\n");
  textui::TextDlgDiskSpace page({{"/", 1}});
  EXPECT_EQ(page.show(), textui::kQuit);
}

}  // namespace
