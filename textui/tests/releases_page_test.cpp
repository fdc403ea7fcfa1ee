// The releases page over small catalogues whose installed state comes from
// a fixed set of installed packages, on a Debian 12 x86_64 given by the OS
// overrides: the entry lines, the ticks and the selection they make, the
// renumbering, the empty catalogue, the major-upgrade questions and the
// compatibility error and warning.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/fake_package_lookup.h"
#include "core/opsys.h"
#include "core/tests/test_support.h"
#include "error_reports/error_report.h"
#include "packages/repository.h"
#include "textui/tests/console_fixture.h"
#include "textui/text_dialog.h"
#include "textui/text_dialogs.h"

namespace {

using catalogue_test::FakePackageLookup;
using textui::TextDialog;
using textui_test::FakeConsole;
using ProductPtr = boost::shared_ptr<Product>;
using ReleasePtr = boost::shared_ptr<Release>;
using Ids = std::vector<std::string>;

ProductPtr product(const std::string& id, const std::string& name) {
  ProductPtr made = boost::make_shared<Product>(id, name);
  made->keypackages() = {{id + "-core"}};
  return made;
}

// A release of `version` with one Debian 12 x86_64 build ("true" in
// `deprecated`: a build that may not be installed any more).
ReleasePtr release(const ProductPtr& of, const std::string& version,
                   const std::string& deprecated = "") {
  const ReleasePtr made =
      boost::make_shared<Release>(of, of->id + "_" + version, of->name + " " + version, version, "0.1");
  made->addBuild(boost::make_shared<Build>(made, "Linux", "Debian", "12", "x86_64", "", "",
                                           "debian-12.build.inf3", deprecated));
  return made;
}

class ReleasesPage : public ::testing::Test {
 protected:
  void SetUp() override {
    Opsys::resetProcessState();
    Opsys::setOverrideOsName("Linux");
    Opsys::setOverrideVendor("Debian");
    Opsys::setOverrideVersion("12");
    Opsys::setOverrideArch("x86_64");
    // A consent already given: no feedback question.
    core_test::write_file(consent_.path() + "/feedback-disabled", "");
    error_report_testing::setConsentDirectory(consent_.path());
  }
  void TearDown() override {
    error_report_testing::setConsentDirectory("");
    Opsys::resetProcessState();
  }

  // The page over `releases` with `installed` packages; `input` typed.
  int show(const std::vector<ReleasePtr>& releases, const FakePackageLookup::Installed& installed,
           const std::string& input) {
    catalogue_.reset(new BuildManager(releases));
    const FakePackageLookup lookup(installed);
    catalogue_->checkReleasesActuality(&lookup, Opsys(), "");
    // The previous console goes first: it puts back the one it replaced.
    console_.reset();
    console_.reset(new FakeConsole(input));
    textui::TextDlgReleases page(catalogue_.get(), &repository_);
    return page.show();
  }
  std::string text() const { return console_->text(); }

  core_test::TempDir consent_;
  Repository repository_;
  std::unique_ptr<BuildManager> catalogue_;
  std::unique_ptr<FakeConsole> console_;
};

const ProductPtr& tarvo() {
  static const ProductPtr made = product("tarvo", "Tarvo");
  return made;
}
const ProductPtr& other() {
  static const ProductPtr made = product("other", "Other");
  return made;
}

TEST_F(ReleasesPage, InstalledReleaseStartsTickedAndTheLinesFollowTheTicks) {
  const std::vector<ReleasePtr> releases = {release(tarvo(), "9.3.0"), release(tarvo(), "9.5.4"),
                                            release(other(), "1.0")};
  // 1 unticks Tarvo (Other moves up to 2), 2 ticks Other, 9 names nothing
  // (its message takes the next line), 1 ticks Tarvo again.
  EXPECT_EQ(show(releases, {{"tarvo-core", "9.5.4"}}, "1\n2\n9\n\n1\nq\n"), textui::kQuit);
  const std::string page = text();
  const std::string first = "\n1. [*] Tarvo\n  2. ( ) Tarvo 9.3.0\n"
                            "  3. (*) Tarvo 9.5.4 (currently installed)\n\n4. [ ] Other\n\n";
  const std::string unticked = "\n1. [ ] Tarvo\n\n2. [ ] Other\n\n";
  const std::string other = "\n1. [ ] Tarvo\n\n2. [*] Other\n  3. (*) Other 1.0\n\n";
  // Ticked again: the installed release, not the first one, is selected.
  const std::string again = "\n1. [*] Tarvo\n  2. ( ) Tarvo 9.3.0\n"
                            "  3. (*) Tarvo 9.5.4 (currently installed)\n\n4. [*] Other\n"
                            "  5. (*) Other 1.0\n\n";
  std::size_t at = 0;
  for (const std::string& expected : {first, unticked, other, again}) {
    at = page.find(expected, at);
    ASSERT_NE(at, std::string::npos) << "missing in order:" << expected << "\n--- page:\n" << page;
  }
  EXPECT_NE(page.find(TextDialog::text("wizard_no_item_num")), std::string::npos);
  EXPECT_EQ(catalogue_->getSelectedReleaseIds(), (Ids{"tarvo_9.5.4", "other_1.0"}));
}

TEST_F(ReleasesPage, TickingSkipsAReleaseThatCannotBeInstalledAndRunsGetHeadersOfTheirOwn) {
  const std::vector<ReleasePtr> releases = {release(other(), "0.9", "true"),
                                            release(tarvo(), "9.3.0"), release(other(), "1.0")};
  // Other's first run holds only a deprecated build: no line of its own.
  EXPECT_EQ(show(releases, {}, "1\nq\n"), textui::kQuit);
  const std::string page = text();
  EXPECT_NE(page.find("\n1. [ ] Tarvo\n\n2. [ ] Other\n\n"), std::string::npos) << page;
  EXPECT_NE(page.find("\n1. [*] Tarvo\n  2. (*) Tarvo 9.3.0\n\n3. [ ] Other\n\n"), std::string::npos)
      << page;
  EXPECT_EQ(catalogue_->getSelectedReleaseIds(), Ids{"tarvo_9.3.0"});

  const std::vector<ReleasePtr> split = {release(tarvo(), "9.3.0"), release(other(), "1.0"),
                                         release(tarvo(), "9.5.4")};
  // The header of the second run chooses among its own releases.
  EXPECT_EQ(show(split, {}, "3\nq\n"), textui::kQuit);
  EXPECT_NE(text().find("\n1. [ ] Tarvo\n\n2. [ ] Other\n\n3. [*] Tarvo\n  4. (*) Tarvo 9.5.4\n\n"),
            std::string::npos)
      << text();
  EXPECT_EQ(catalogue_->getSelectedReleaseIds(), Ids{"tarvo_9.5.4"});
}

TEST_F(ReleasesPage, AnEmptyCatalogueNamesTheSystemAndNextNeedsASelection) {
  EXPECT_EQ(show({}, {}, "\n\nq\n"), textui::kQuit);
  const std::string expected =
      textui::fill("releases_no_avail", {Opsys().toString()}) + "\n\n\n";
  EXPECT_NE(text().find(expected), std::string::npos) << text();
  EXPECT_NE(text().find(TextDialog::text("releases_no_selected")), std::string::npos) << text();
}

TEST_F(ReleasesPage, MajorUpgradesAreAskedInProductOrderAndTheFirstNoEndsTheQuestions) {
  const std::vector<ReleasePtr> releases = {release(tarvo(), "9.3.0"), release(tarvo(), "9.5.4"),
                                            release(other(), "0.9"), release(other(), "1.0")};
  const FakePackageLookup::Installed installed = {{"tarvo-core", "9.3.0"}, {"other-core", "0.9"}};
  const std::string tarvoQuestion =
      "You have the product version Tarvo 9.3.0 installed.\nDo you want to upgrade it?";
  const std::string otherQuestion =
      "You have the product version Other 0.9 installed.\nDo you want to upgrade it?";
  // The newer releases are items 3 and 6; then Next.
  EXPECT_EQ(show(releases, installed, "3\n6\n\nn\nq\n"), textui::kQuit);
  EXPECT_NE(text().find(otherQuestion), std::string::npos) << text();
  EXPECT_EQ(text().find(tarvoQuestion), std::string::npos) << "asked on after a no";

  EXPECT_EQ(show(releases, installed, "3\n6\n\ny\ny\n"), textui::kNext);
  const std::size_t first = text().find(otherQuestion);
  ASSERT_NE(first, std::string::npos) << text();
  EXPECT_NE(text().find(tarvoQuestion, first), std::string::npos) << text();
  EXPECT_EQ(catalogue_->getSelectedReleaseIds(), (Ids{"tarvo_9.5.4", "other_1.0"}));
}

// The compatibility check of Next: an error report is shown and holds the
// page however often Next is pressed; a warning asks, and only yes goes on.
TEST_F(ReleasesPage, CompatibilityErrorsHoldThePageAndWarningsAsk) {
  const ProductPtr mail = product("mail", "Mail");
  mail->incompatible_with = {"tarvo"};
  const std::vector<ReleasePtr> clash = {release(tarvo(), "9.3.0"), release(mail, "1.0")};
  // 1 ticks Tarvo, 3 ticks Mail; Next twice, each message confirmed.
  EXPECT_EQ(show(clash, {}, "1\n3\n\n\n\n\nq\n"), textui::kQuit);
  const std::string report = "\n\nThe products 'Mail' and 'Tarvo' cannot be installed on the same "
                             "server.\n\n" + TextDialog::text("message_press_enter") + " ";
  const std::size_t first = text().find(report);
  ASSERT_NE(first, std::string::npos) << text();
  EXPECT_NE(text().find(report, first + 1), std::string::npos) << "overridden:\n" << text();
  EXPECT_EQ(catalogue_->getSelectedReleaseIds(), (Ids{"tarvo_9.3.0", "mail_1.0"}));

  const ReleasePtr advising = release(tarvo(), "9.3.0");
  advising->best_with.insert({"other", "2.0"});
  const std::vector<ReleasePtr> advice = {advising, release(other(), "1.0"), release(other(), "2.0")};
  const std::string question =
      "\n\nTarvo 9.3.0 works better with Other 2.0, but Other 1.0 was selected\n\n" +
      TextDialog::text("question_continue") + "\n\nY) Yes;  N) No\nType Y for yes, or N for No: ";
  // 1 ticks Tarvo, 3 ticks Other (its first release); no keeps the page,
  // yes goes on.
  EXPECT_EQ(show(advice, {}, "1\n3\n\nn\n\ny\n"), textui::kNext);
  const std::size_t asked = text().find(question);
  ASSERT_NE(asked, std::string::npos) << text();
  const std::size_t again = text().find(question, asked + 1);
  ASSERT_NE(again, std::string::npos) << text();
  EXPECT_NE(text().substr(asked, again - asked).find("Select an action [N]: "), std::string::npos)
      << "the page is not shown again after no";
}

TEST_F(ReleasesPage, TheFeedbackQuestionComesOnlyWithoutAConsentAndTakesFewWordsForYes) {
  const std::vector<ReleasePtr> releases = {release(tarvo(), "9.3.0")};
  const std::string question =
      "\nWould you like to help Holvantis make better products by sending information about "
      "installation and upgrade problems? [Yes]: ";
  const std::vector<std::pair<std::string, bool>> rows = {
      {"", true},      {"Yes", true},  {"yes", true}, {"1", true},
      {"y", true},     {"Y", true},    {"YES", false}, {"no", false}};
  for (const auto& [typed, enabled] : rows) {
    SCOPED_TRACE("'" + typed + "'");
    core_test::TempDir consent;
    error_report_testing::setConsentDirectory(consent.path());
    EXPECT_EQ(show(releases, {}, "1\n\n" + typed + "\n"), textui::kNext);
    EXPECT_NE(text().find(question), std::string::npos) << text();
    EXPECT_EQ(std::filesystem::exists(consent.path() + "/feedback-enabled"), enabled);
    EXPECT_EQ(std::filesystem::exists(consent.path() + "/feedback-disabled"), !enabled);
  }
  // With a consent recorded, nothing is asked.
  error_report_testing::setConsentDirectory(consent_.path());
  EXPECT_EQ(show(releases, {}, "1\n\n"), textui::kNext);
  EXPECT_EQ(text().find("Would you like to help"), std::string::npos) << text();
}

}  // namespace
