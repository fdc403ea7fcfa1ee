// The checks of the resolved package set before anything is downloaded:
// held packages that would be removed or replaced, and downgrades.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/format.hpp>

#include "core/error.h"
#include "core/regexp.h"
#include "core/tests/test_support.h"
#include "installers/installer.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "packages/tests/resolver_fixture.h"

namespace {

using resolver_fixture::block;

// An installer whose resolution is the list a case gives.
class ListInstaller : public Installer {
 public:
  // The list is stored at construction, so the checks can read it without a call to resolveAll().
  // The null arguments mean a case has no components behind it, only the repository and the list.
  ListInstaller(Repository* repository, const cpkgs_t& list)
      : Installer(repository, nullptr, nullptr, RunSettings()) {
    resolvedList = list;
  }
  // Hands back the stored list, so no dependency is pulled in and a case's order stays as written.
  const cpkgs_t& resolveAll() override { return resolvedList; }
};

class PackageSetChecks : public ::testing::Test {
 protected:
  // Type 's' packages play the installed system and type 'b' the build on offer. The versions are
  // picked in pairs: zf-lib goes from 1.0-2 down to 1.0-1, a downgrade, while zf-spam is offered
  // both newer and unchanged. zf-new has no installed counterpart, and zf-mta-old is only
  // installed.
  void SetUp() override {
    universe.load('s', block("zf-spam", "1.0-1", "x86_64") + block("zf-lib", "1.0-2", "x86_64") +
                           block("zf-mta-old", "1.0-1", "x86_64") +
                           block("azf-spam", "1.0-1", "x86_64"));
    universe.load('b', block("zf-spam", "1.0-2", "x86_64") + block("zf-spam", "1.0-1", "x86_64") +
                           block("zf-lib", "1.0-1", "x86_64") + block("zf-new", "1.0-1", "x86_64") +
                           block("azf-spam", "2.0-1", "x86_64"));
  }

  // The package of that printed form and type.
  const Package* find(const std::string& text, char type) {
    // The printed form alone is ambiguous, since zf-spam-1.0-1.x86_64 is loaded both as 's' and as
    // 'b'; the type decides which one a case gets.
    for (const Package* package : universe.repository.pkgList()) {
      if (package->getType() == type && printed(*package) == text) return package;
    }
    // A fatal assertion needs a void function, so an unknown entry is recorded as a non-fatal
    // failure and null is returned.
    ADD_FAILURE() << "no package " << text << " of type " << type;
    return nullptr;
  }

  resolver_fixture::Universe universe;
};

// The message under the key must take exactly one argument, because boost::format throws by
// default on too many or too few. The line end is added because the error's text ends with one.
std::string filled(const char* key, const std::string& value) {
  return (boost::format(Messages::getMessage(key)) % value).str() + "\n";
}

TEST_F(PackageSetChecks, StopsAtTheFirstViolationInListOrder) {
  const std::string remover = "remover of zf-mta-old";
  struct Case {
    const char* what;
    std::vector<std::string> holds;
    // "printed/type", or the remover above.
    std::vector<std::string> list;
    std::string text;             // the error's text; empty: the set passes
    // Compared as a whole with the error's codes. Here a downgrade and a hold violation differ
    // only in the last number, 2 against 1. Left empty when the set passes.
    std::vector<int> codes;
    // Looked at only when the check fails; an empty piece is found in any log and so demands
    // nothing.
    std::string logged;           // a piece of the log
  };
  // In the last case zf-new replaces nothing and passes, then zf-spam 1.0-2 would replace the held
  // 1.0-1 and is reported, so the downgrade of zf-lib behind it never shows. For a single package
  // that breaks both rules, the downgrade is the one reported.
  const std::vector<Case> cases = {
      {"no holds: an upgrade passes", {}, {"zf-spam-1.0-2.x86_64/b", "zf-new-1.0-1.x86_64/b"}, "", {}, ""},
      {"no holds: a downgrade still fails",
       {},
       {"zf-new-1.0-1.x86_64/b", "zf-lib-1.0-1.x86_64/b"},
       filled("err_downgrade", "zf-lib"),
       {5, 1, 1, 2},
       "Package zf-lib-1.0-1.x86_64 is within installation list\n"
       "but newer package zf-lib-1.0-2.x86_64 is already installed in system.\n"},
      {"a held package upgraded",
       {"^zf-spam"},
       {"zf-spam-1.0-2.x86_64/b"},
       filled("err_hold_replace", "zf-spam-1.0-1.x86_64"),
       {5, 1, 1, 1},
       "Package zf-spam-1.0-2.x86_64 can't be upgraded  because installed package "
       "zf-spam-1.0-1.x86_64 is holded (it's name matches with hold list regexpr).\n"},
      {"the same version of a held package", {"^zf-spam"}, {"zf-spam-1.0-1.x86_64/b"}, "", {}, ""},
      {"a held downgrade is a downgrade first",
       {"zf-lib"},
       {"zf-lib-1.0-1.x86_64/b"},
       filled("err_downgrade", "zf-lib"),
       {5, 1, 1, 2},
       ""},
      {"an anchored pattern holds only names that begin with it",
       {"^zf-spam"},
       {"azf-spam-2.0-1.x86_64/b"},
       "",
       {},
       ""},
      {"an unanchored pattern holds names that contain a match",
       {"nothing", "zf-sp"},
       {"azf-spam-2.0-1.x86_64/b"},
       filled("err_hold_replace", "azf-spam-1.0-1.x86_64"),
       {5, 1, 1, 1},
       ""},
      {"a planned removal of a held package",
       {"zf-mta"},
       {"zf-new-1.0-1.x86_64/b", remover},
       filled("err_rmhold", "zf-mta-old"),
       {5, 1, 1, 1},
       "Package zf-mta-old cannot be removed because its name matches with one from holded "
       "packages regexpr list\n"},
      {"installed packages of the list are not checked",
       {"zf"},
       {"zf-spam-1.0-1.x86_64/s", "zf-lib-1.0-2.x86_64/s"},
       "",
       {},
       ""},
      {"the first violation in list order wins",
       {"^zf-spam"},
       {"zf-new-1.0-1.x86_64/b", "zf-spam-1.0-2.x86_64/b", "zf-lib-1.0-1.x86_64/b"},
       filled("err_hold_replace", "zf-spam-1.0-1.x86_64"),
       {5, 1, 1, 1},
       ""},
  };
  // Made once and shared by the cases. It is matched by the marker text instead of through find(),
  // as that text carries no type suffix.
  const Package* removerPackage = universe.repository.addRemoverFor("zf-mta-old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cpkgs_t list;
    for (const std::string& entry : c.list) {
      // For "zf-spam-1.0-2.x86_64/b" the last two characters are cut off to leave the printed
      // form, and 'b' is the type.
      list.push_back(entry == remover ? removerPackage
                                      : find(entry.substr(0, entry.size() - 2), entry.back()));
    }
    ListInstaller installer(&universe.repository, list);
    const core_test::LogTail log;
    const std::optional<error> failure =
        core_test::thrown_error([&] { installer.checkPackageSet(c.holds); });
    EXPECT_NE(log.text().find("Check package set before installation\n"), std::string::npos);
    if (c.text.empty()) {
      // The streamed text is evaluated only when the expectation fails, so an empty optional is
      // not dereferenced here.
      EXPECT_FALSE(failure.has_value()) << failure->getText();
      continue;
    }
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->getText(), c.text);
    EXPECT_EQ(core_test::codes(*failure), c.codes);
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
  }
}

TEST_F(PackageSetChecks, APatternThatDoesNotCompileIsTheRegularExpressionError) {
  // The expected error comes from compiling the same pattern directly, so the test does not depend
  // on the wording of the regular expression library.
  const std::optional<error> expected = core_test::thrown_error([] { Regexp("zf-(", false); });
  ASSERT_TRUE(expected.has_value());
  // Although "^zf" matches zf-new, nothing installed would be replaced, so neither a hold nor a
  // downgrade can account for the error.
  ListInstaller installer(&universe.repository, {find("zf-new-1.0-1.x86_64", 'b')});
  const std::optional<error> failure =
      core_test::thrown_error([&] { installer.checkPackageSet({"^zf", "zf-("}); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), expected->getText());
  EXPECT_EQ(core_test::codes(*failure), core_test::codes(*expected));
}

// The kernel rule of the flows asks whether the resolved set would install
// a kernel: an installed kernel in the list does not count, nor does a
// package that is no kernel.
TEST_F(PackageSetChecks, TheKernelRuleLooksOnlyAtKernelsStillToInstall) {
  // These add to what SetUp() loaded, which is why the cases can still name zf-new. The installed
  // and the offered kernel differ in release, 1 against 8.
  universe.load('s', block("kernel", "2.6.18-1", "x86_64"));
  universe.load('b', block("kernel", "2.6.18-8", "x86_64") +
                         block("zf-kmod", "1.0-1", "x86_64", {"P:kernel-module"}));
  struct Case {
    const char* what;
    std::vector<std::string> list;  // "printed/type"
    bool kernel;
  };
  // The third case pairs the installed kernel with a package that is still to be installed, so a
  // list with work left is not enough for a yes. The last guards against matching by prefix:
  // "kernel-module" begins with "kernel" but is a different provide.
  const Case cases[] = {
      {"an empty list", {}, false},
      {"a kernel to install", {"zf-new-1.0-1.x86_64/b", "kernel-2.6.18-8.x86_64/b"}, true},
      {"only the installed kernel", {"kernel-2.6.18-1.x86_64/s", "zf-new-1.0-1.x86_64/b"}, false},
      {"a package whose provide only begins like a kernel", {"zf-kmod-1.0-1.x86_64/b"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cpkgs_t list;
    for (const std::string& entry : c.list) {
      list.push_back(find(entry.substr(0, entry.size() - 2), entry.back()));
    }
    const ListInstaller installer(&universe.repository, list);
    EXPECT_EQ(c.kernel, installer.resolvedListHasKernel());
  }
}

}  // namespace
