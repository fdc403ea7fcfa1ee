// The zypper configurator's and installer's pure parts, without zypper:
// the command lines and their package arguments, the merge of a dry run's
// install summary, the messages of a failed dry run, the "zypper info"
// reader and the white space of the dry run's parse.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tinyxml.h>

#include "core/error.h"
#include "package_tools/zypper/install_zypper.h"
#include "package_tools/rpm_repositories/rpm_tools.h"
#include "package_tools/zypper/zypper_configurator.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "core/xml_guard.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

namespace {

using core_test::LogTail;
using core_test::thrown_error;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;


// Each entry joins the text of the single package, a slash and its type letter, in list order, so
// one ElementsAre checks order, version and type together, as in "zt-lib-1.0-1/u".
std::vector<std::string> printed(const cpkgs_t& packages) {
  std::vector<std::string> out;
  for (const Package* package : packages) out.push_back(printed(*package) + "/" + package->getType());
  return out;
}

// A parsed document: the guarded parse, as the program reads zypper's answer.
class Xml {
 public:
  // A document that fails to parse throws here, so a mistyped literal ends its test with the
  // parser's description instead of a check on a missing root.
  explicit Xml(const std::string& text) {
    const tinybind::ParseResult result = tinybind::guardedParse(document_, text);
    if (!result.ok()) throw std::runtime_error(result.description);
  }
  // The element points into document_, so the Xml object must outlive everything read through it.
  tinybind::ConstElement root() const { return document_.RootElement(); }

 private:
  TiXmlDocument document_;
};

class ZypperArgumentsTest : public ::testing::Test {
 protected:
  // Every package gets the version 1.0-1. The fixture keeps ownership; callers and the repository
  // share the raw pointer.
  Package* add(const std::string& name, char type) {
    owned.emplace_back(new RPMPackage(name, "1.0-1"));
    owned.back()->setType(type);
    repository.addPackage(owned.back().get(), nullptr);
    return owned.back().get();
  }

  // Members are destroyed in reverse order: the repository, which was given raw pointers to these
  // packages, goes first while they still exist. Keep this one declared above it.
  std::vector<std::unique_ptr<Package>> owned;
  Repository repository;
};

// The removers inside the list and the separate removal names end up in the same form, a minus
// before the name, with the list's operands first.
TEST_F(ZypperArgumentsTest, NamesRemoversAndRemovalsBecomeOperandsInOrder) {
  const cpkgs_t list = {add("zt-base", 'b'), add("zt-extra", 'b'),
                        repository.addRemoverFor("zt-gone")};
  struct Case {
    const char* name;
    cpkgs_t packages;
    std::vector<std::string> removals;
    std::string arguments;
  };
  // The last row shows that the minus is joined to the name before quoting: the removal stays one
  // shell word, and the shell never expands the "$(...)" in it.
  const std::vector<Case> cases = {
      {"list and removals", list, {"zt-old"}, "zt-base zt-extra -zt-gone -zt-old "},
      {"removals alone", {}, {"zt-old"}, "-zt-old "},
      {"nothing", {}, {}, ""},
      {"hostile names quoted whole", {add("a b", 'b')}, {"$(touch /tmp/pwned)"},
       "'a b' '-$(touch /tmp/pwned)' "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.arguments, InstallZypper::packageArguments(c.packages, c.removals));
  }
}

// The arguments include "-zt-old", which would read as an option if it came before the "--". Only
// the dry run asks for XML, and only the real installation agrees to licenses.
TEST(ZypperCommands, DryRunAndInstallSeparateOptionsFromPackages) {
  const std::string args = "zt-base zt-extra -zt-old ";
  EXPECT_EQ(
      "zypper --non-interactive --no-gpg-checks --xmlout install --dry-run --force-resolution -- "
      "zt-base zt-extra -zt-old ",
      InstallZypper::dryRunCommand(args, false));
  EXPECT_EQ(
      "zypper --non-interactive --no-gpg-checks install --auto-agree-with-licenses "
      "--force-resolution -- zt-base zt-extra -zt-old ",
      InstallZypper::installCommand(args, false));
  // Finding the text at position 0 proves that the flag puts --verbose directly after the program
  // name, among the global options, and not after the subcommand.
  EXPECT_EQ(0u, InstallZypper::dryRunCommand(args, true).find("zypper --verbose --non-interactive "));
  EXPECT_EQ(0u, InstallZypper::installCommand(args, true).find("zypper --verbose --non-interactive "));
}

// Plain values stay bare, while a blank, a semicolon or a "$(" brings quotes. The kind picks the
// suffix of the repository id: 'b' gives "-dist", 't' gives "-thirdparty" and another letter, here
// 'x', gives "-unkn".
TEST(ZypperCommands, ConfiguratorCommandsQuoteTheirValues) {
  EXPECT_EQ("zypper addrepo -t rpm-md http://h.example/zt/1.0/dist/ ZT_1_0-dist",
            zypperAddRepoCommand("http://h.example/zt/1.0/dist/", productRepositoryId("ZT_1_0", 'b')));
  EXPECT_EQ("zypper addrepo -t rpm-md '/mnt/a b/' 'R;x-thirdparty'",
            zypperAddRepoCommand("/mnt/a b/", productRepositoryId("R;x", 't')));
  EXPECT_EQ("ZT_1_0-unkn", productRepositoryId("ZT_1_0", 'x'));
  EXPECT_EQ("zypper removerepo ZT_1_0-dist", zypperRemoveRepoCommand("ZT_1_0-dist"));
  // The C locale keeps zypper's labels in English, which the search for "Version" depends on. The
  // text starts with assignments, so it can follow "env" or stand alone, and the redirection stays
  // outside the quotes for the shell to act on.
  EXPECT_EQ("env LANG=C LC_ALL=C zypper --non-interactive --no-gpg-checks info zt-sysdep 2>/dev/null",
            "env " + zypperInfoArguments("zt-sysdep"));
  EXPECT_EQ("LANG=C LC_ALL=C zypper --non-interactive --no-gpg-checks info '$(touch /tmp/pwned)' "
            "2>/dev/null",
            zypperInfoArguments("$(touch /tmp/pwned)"));
}

// What zypper's credentials file can hold: a value to its line's end, its
// blanks at both ends trimmed.
TEST(ZypperLogin, TheCredentialsFileTakesWhatItCanHold) {
  struct Case {
    const char* url;
    const char* given;        // the URL zypper is given; nullptr: refused
    const char* credentials;  // the file's text
  };
  // The login is percent-decoded for the file, so "p%40s%20s" becomes "p@s s" with its inner blank
  // kept. The credentials parameter starts a query with "?" or joins an existing one with "&". An
  // empty password leaves the URL as it was and the file text empty. A blank at the edge of either
  // value, a tab inside the password and an empty user name are refused.
  const Case cases[] = {
      {"http://u:p%40s%20s@h/d/", "http://h/d/?credentials=c", "username=u\npassword=p@s s\n"},
      {"http://u:pw@h/d/?x=1", "http://h/d/?x=1&credentials=c", "username=u\npassword=pw\n"},
      {"http://u:@h/d/", "http://u:@h/d/", ""},
      {"http://u:%20pw@h/d/", nullptr, nullptr},
      {"http://u%20:pw@h/d/", nullptr, nullptr},
      {"http://u:p%09w@h/d/", nullptr, nullptr},
      {"http://:pw@h/d/", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto refusal = thrown_error([&] {
      const ZypperRepositoryLogin login = zypperRepositoryLogin(c.url, "c");
      // ASSERT_NE leaves only the lambda. It must come before the comparison below, which would
      // otherwise build on a null pointer; the check after the lambda then fails as well, since no
      // refusal was thrown.
      ASSERT_NE(nullptr, c.given) << login.url;
      EXPECT_EQ(c.given, login.url);
      EXPECT_EQ(c.credentials, login.credentials);
    });
    EXPECT_EQ(c.given == nullptr, refusal.has_value());
    if (refusal) {
      // Three of the refused rows have "pw" in the password, so a message that quoted the URL as
      // given would fail here.
      EXPECT_THAT(refusal->getText(), Not(HasSubstr("pw")));
    }
  }
}

TEST_F(ZypperArgumentsTest, TheSummaryCompletesTheListOnce) {
  cpkgs_t list = {add("zt-base", 'b'), add("zt-extra", 'b')};
  std::vector<std::unique_ptr<Package>> merged;
  // The answer mixes the cases on purpose. zt-extra is already listed and keeps its 1.0-1 despite
  // the 9.9-9 here; the patch and the pattern are skipped because only solvables of type "package"
  // count; zt-lib comes under two headings and zt-old twice under one, yet each is added once.
  // to-upgrade stands first in the text but is merged last.
  const Xml answer(
      "<install-summary>"
      "<to-upgrade><solvable type=\"package\" name=\"zt-up\" edition=\"2.0-3\"/></to-upgrade>"
      "<to-install>"
      "<solvable type=\"package\" name=\"zt-extra\" edition=\"9.9-9\"/>"
      "<solvable type=\"patch\" name=\"zt-patch\" edition=\"1\"/>"
      "<solvable type=\"package\" name=\"zt-lib\" edition=\"1.0-1\"/>"
      "<solvable type=\"pattern\" name=\"zt-pattern\" edition=\"1\"/>"
      "</to-install>"
      "<to-remove><solvable type=\"package\" name=\"zt-old\" edition=\"1.0-1\"/>"
      "<solvable type=\"package\" name=\"zt-old\" edition=\"1.0-1\"/></to-remove>"
      "<to-reinstall><solvable type=\"package\" name=\"zt-lib\" edition=\"1.0-1\"/></to-reinstall>"
      "</install-summary>");
  const LogTail log;
  ZypperSummaryMerger(list, repository, merged).merge(answer.root());
  // to-install first, then to-remove (each remover once), then to-upgrade.
  EXPECT_THAT(printed(list),
              ElementsAre("zt-base-1.0-1/b", "zt-extra-1.0-1/b", "zt-lib-1.0-1/u",
                          "dummy_obsoleter_zt-old-0.0/d", "zt-up-2.0-3/u"));
  EXPECT_THAT(log.text(), HasSubstr("  add to install list zt-lib-1.0-1\n"));
  EXPECT_THAT(log.text(), HasSubstr("  add to remove list dummy_obsoleter_zt-old-0.0\n"));
  // Three entries joined the list, yet only two objects are expected here, so the count is not
  // simply one for each addition.
  EXPECT_EQ(2u, merged.size());
}

// The list to-x holds a solvable, so the merger really has to act on the mode 2, which it does not
// know. The number in the expected message is matched as plain text.
TEST_F(ZypperArgumentsTest, AnUnknownModeIsAnInternalError) {
  cpkgs_t list;
  std::vector<std::unique_ptr<Package>> merged;
  const Xml answer("<install-summary><to-x><solvable type=\"package\" name=\"a\" edition=\"1\"/>"
                   "</to-x></install-summary>");
  ZypperSummaryMerger merger(list, repository, merged);
  const auto failure = thrown_error([&] { merger.collectSolvables(answer.root(), "to-x", 2); });
  ASSERT_TRUE(failure);
  EXPECT_THAT(failure->getText(), HasSubstr("InstallZypper, line 189."));
  // A list that the summary lacks adds nothing.
  merger.collectSolvables(answer.root(), "to-install", ZypperSummaryMerger::kInstall);
  // This covers both calls: the one that failed must not have left a package behind either.
  EXPECT_TRUE(list.empty());
}

// Six messages and prompts give five entries. The empty message still counts, as "", but the
// prompt without a description is left out and the progress element is ignored. A comment splits a
// message into two text nodes, which are joined without a blank: "twoparts".
TEST(ZypperAnswer, MessagesAndPromptsInDocumentOrderEvenWithoutText) {
  const Xml answer(
      "<stream><message type=\"info\">Loading</message>"
      "<progress id=\"x\"/>"
      "<message type=\"error\"/>"
      "<prompt id=\"1\"><description>Choose</description><text>t</text></prompt>"
      "<prompt id=\"2\"><text>no description</text></prompt>"
      "<message>two<!-- c -->parts</message>"
      "<message type=\"error\">No provider of 'zt-none' found.</message></stream>");
  EXPECT_THAT(zypperAnswerMessages(answer.root()),
              ElementsAre("Loading", "", "Choose", "twoparts", "No provider of 'zt-none' found."));
}

TEST(ZypperInfo, TheLastVersionLineGivesTheVersion) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string version;
  };
  // The label must begin the line, so "Source Version : 1" does not match, while the blanks around
  // the colon are optional. With two matching lines the later one wins, giving 2.0-1. A missing
  // line and a missing value both give "", so callers cannot tell them apart by the result.
  const std::vector<Case> cases = {
      {"zypper 1.14", {"Information for package zt-lib:", "Name           : zt-lib",
                       "Version        : 1.0-1", "Arch           : noarch"}, "1.0-1"},
      {"no blanks", {"Version: 1.2-3"}, "1.2-3"},
      {"the last one", {"Version : 1.0-1", "Version : 2.0-1"}, "2.0-1"},
      {"not found", {"package 'zt-none' not found."}, ""},
      {"no value", {"Version :"}, ""},
      {"other words", {"Source Version : 1"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.version, zypperInfoVersion(c.lines));
  }
  // When no version is found, the lines zypper printed must reach the log, since the empty result
  // alone says nothing about the cause.
  const LogTail log;
  zypperInfoVersion({"Name : x"});
  EXPECT_THAT(log.text(), HasSubstr("Zypper output: Name : x\n"));
}

// TinyXML's white space setting is global to the process, so a guard that failed to put it back
// would change every later parse. The guard is built before the answer is parsed and ends with the
// block: the same text gives "\n  v\n" inside and "v" after it.
TEST(ZypperAnswer, WhiteSpaceIsKeptOnlyWhileTheAnswerIsRead) {
  const std::string text = "<m>\n  v\n</m>";
  {
    const tinybind::WhiteSpaceKept kept;
    const Xml answer(text);
    EXPECT_EQ("\n  v\n", tinybind::text(answer.root()));
  }
  const Xml later(text);
  EXPECT_EQ("v", tinybind::text(later.root()));
}

}  // namespace
