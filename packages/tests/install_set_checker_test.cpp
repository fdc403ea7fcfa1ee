// The install-set checker on hand-made install lists: sound lists pass, and
// each of its six checks, violated once, fails with its own message.

#include "packages/tests/install_set_checker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "packages/package.h"
#include "core/tests/test_support.h"
#include "packages/repository.h"

namespace {

// Installed packages: an application that needs "lib-api" from lib-1.0, a
// mail transport agent with a configuration file, the old foo, and a postfix
// that conflicts with the capability it provides itself.
const char kInstalled[] =
    "N:libc\nV:1\nA:x86_64\nP:libc = 1\nX:\n\n"
    "N:app\nV:1.0\nA:x86_64\nR:lib-api\nR:libc\nP:app = 1.0\nX:\n\n"
    "N:lib\nV:1.0\nA:x86_64\nP:lib = 1.0\nP:lib-api = 1\nX:\n\n"
    "N:mta\nV:1\nA:x86_64\nP:mta = 1\nP:/etc/mta.conf\nm:33188\n"
    "5:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nX:\n\n"
    "N:foo\nV:1.0\nA:x86_64\nP:foo = 1.0\nX:\n\n"
    "N:postfix\nV:1\nA:x86_64\nP:postfix = 1\nP:mail-transport-agent\nC:mail-transport-agent\nX:\n\n";

// Packages to install.
const char kAvailable[] =
    "N:foo\nV:2.0\nA:x86_64\nR:libc\nR:helper >= 1\nP:foo = 2.0\nX:\n\n"
    "N:foo\nV:3.0\nA:x86_64\nR:libc\nR:helper >= 1\nP:foo = 3.0\nX:\n\n"
    "N:helper\nV:1.0\nA:noarch\nP:helper = 1.0\nX:\n\n"
    "N:lib\nV:2.0\nA:x86_64\nP:lib = 2.0\nP:lib-api = 2\nX:\n\n"
    "N:newlib\nV:1.0\nA:x86_64\nP:newlib = 1.0\nO:lib\nX:\n\n"
    "N:needy\nV:1.0\nA:x86_64\nR:missing-thing >= 2\nR:rpmlib(PayloadIsXz) <= 5.2-1\nP:needy = 1.0\nX:\n\n"
    "N:exim\nV:2\nA:x86_64\nP:exim = 2\nC:mta\nX:\n\n"
    "N:postfix\nV:2\nA:x86_64\nP:postfix = 2\nP:mail-transport-agent\nC:mail-transport-agent\nX:\n\n"
    "N:filer\nV:1\nA:x86_64\nP:filer = 1\nP:/etc/mta.conf\nm:33188\n5:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\nX:\n\n"
    "N:twin\nV:1\nA:x86_64\nP:twin = 1\nP:/etc/mta.conf\nm:33188\n5:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nX:\n\n"
    "N:gone\nV:1\nA:x86_64\nP:gone = 1\nX:\n\n";

// Reads every package described in the text into the repository with the one given type: 's' makes
// them count as installed in these tests, 'b' as available. The stream is a named local, so its
// file stays open until addFromCache returns.
void load(Repository& repository, const char* text, Package::type_t type) {
  const core_test::TextStream stream(text);
  repository.addFromCache(stream.file, type, Repository::add_all, nullptr);
}

// GoogleTest builds a new fixture for each test, so the repository is filled afresh and the type
// changed in SetUp never carries over.
class InstallSetCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    load(repository_, kInstalled, 's');
    load(repository_, kAvailable, 'b');
    for (Package* package : repository_.pkgList()) {
      // The key is the printed name-version.architecture, such as "foo-2.0.x86_64". Both package
      // lists share this map, so a text must be unique across them: a second package printing the
      // same would replace the first.
      byText_[printed(*package)] = package;
      if (package->getType() == 's') installed_.push_back(package);
    }
    // Has to follow the loop that fills the map. The text must match a loaded package exactly,
    // because operator[] adds a null pointer for an unknown key and the call would go through it.
    byText_["gone-1.x86_64"]->setType('z');
  }

  // Looks packages up by printed text and keeps the given order, which the final system's order
  // depends on. An unknown text fails the test but is skipped, so no null pointer enters the list.
  // EXPECT is used because ASSERT needs a function that returns void.
  cpkgs_t packages(const std::vector<std::string>& texts) {
    cpkgs_t list;
    for (const std::string& text : texts) {
      const auto at = byText_.find(text);
      EXPECT_NE(at, byText_.end()) << text;
      if (at != byText_.end()) list.push_back(at->second);
    }
    return list;
  }

  // Puts every loaded package, installed or available, into `all`, so no result built here counts
  // as outside the resolution. The start list is independent of the result, which lets a case
  // leave a start package out.
  install_set::Input input(const std::vector<std::string>& start, const std::vector<std::string>& result,
                           const std::vector<std::string>& black = {}) {
    install_set::Input in;
    in.all.assign(repository_.pkgList().begin(), repository_.pkgList().end());
    in.installed = installed_;
    in.start = packages(start);
    in.result = packages(result);
    for (const Package* package : packages(black)) in.black.insert(package);
    return in;
  }

  // Declared first and so destroyed last, after the two members below that hold pointers taken
  // from it.
  Repository repository_;
  std::map<std::string, Package*> byText_;
  std::vector<const Package*> installed_;
};

TEST_F(InstallSetCheckerTest, SoundInstallListsPass) {
  const struct {
    const char* what;
    std::vector<std::string> start;
    std::vector<std::string> result;
  } cases[] = {
      {"an upgrade with its requirement", {"foo-2.0.x86_64"}, {"foo-2.0.x86_64", "helper-1.0.noarch"}},
      {"a build replaced by a newer one", {"foo-2.0.x86_64"}, {"foo-3.0.x86_64", "helper-1.0.noarch"}},
      {"an installed start package", {"libc-1.x86_64"}, {"libc-1.x86_64"}},
      {"a replacement that keeps an installed requirement met", {"lib-2.0.x86_64"}, {"lib-2.0.x86_64"}},
      {"an upgrade of a package conflicting with its own capability", {"postfix-2.x86_64"}, {"postfix-2.x86_64"}},
      {"a shared file with the same MD5", {"twin-1.x86_64"}, {"twin-1.x86_64"}},
  };
  for (const auto& c : cases) {
    const install_set::Verdict verdict = install_set::check(input(c.start, c.result));
    EXPECT_TRUE(verdict.ok()) << c.what << ":\n" << verdict.text();
  }
}

TEST_F(InstallSetCheckerTest, EachViolationFailsWithItsMessage) {
  // Each row breaks one rule and keeps the others. foo-3.0 is reported once, since foo-2.0 is in
  // the start list and so is not an added package. newlib obsoletes lib but does not provide
  // lib-api, so app loses its only provider. needy also has an rpmlib( requirement, which must not
  // produce a second problem.
  const struct {
    const char* what;
    std::vector<std::string> start;
    std::vector<std::string> result;
    std::vector<std::string> black;
    const char* message;
  } cases[] = {
      {"a start package left out", {"foo-2.0.x86_64", "helper-1.0.noarch"}, {"helper-1.0.noarch"}, {},
       "(1) the start package foo-2.0.x86_64 is not in the result"},
      {"two versions of an added name", {"foo-2.0.x86_64"}, {"foo-2.0.x86_64", "helper-1.0.noarch", "foo-3.0.x86_64"},
       {}, "(2) the added package foo-3.0.x86_64 shares its name with foo-2.0.x86_64"},
      {"a black result package", {"foo-2.0.x86_64"}, {"foo-2.0.x86_64", "helper-1.0.noarch"}, {"helper-1.0.noarch"},
       "(3) the result package helper-1.0.noarch is black"},
      {"a removed result package", {"gone-1.x86_64"}, {"gone-1.x86_64"}, {},
       "(3) the result package gone-1.x86_64 is removed (type 'z')"},
      {"an unmet requirement", {"needy-1.0.x86_64"}, {"needy-1.0.x86_64"}, {},
       "(4) the requirement 'missing-thing >= 2' of needy-1.0.x86_64 is met by no package of the final system"},
      {"a requirement whose provider is missing from the list", {"foo-2.0.x86_64"}, {"foo-2.0.x86_64"}, {},
       "(4) the requirement 'helper >= 1' of foo-2.0.x86_64 is met by no package of the final system"},
      {"an installed requirement broken by an obsolete", {"newlib-1.0.x86_64"}, {"newlib-1.0.x86_64"}, {},
       "(5) the requirement 'lib-api' of the installed app-1.0.x86_64 was met before and is met by no package"},
      {"a declared conflict with an installed package", {"exim-2.x86_64"}, {"exim-2.x86_64"}, {},
       "(6) exim-2.x86_64 and mta-1.x86_64 are both in the final system, but exim-2.x86_64 conflicts with 'mta'"},
      {"a file conflict", {"filer-1.x86_64"}, {"filer-1.x86_64"}, {},
       "(6) mta-1.x86_64 and filer-1.x86_64 are both in the final system, but both carry /etc/mta.conf with "
       "different contents"},
  };
  for (const auto& c : cases) {
    const install_set::Verdict verdict = install_set::check(input(c.start, c.result, c.black));
    // Exactly one problem is demanded, so a check that fires alongside the intended one fails the
    // row too. ASSERT also protects the index below from an empty list.
    ASSERT_EQ(verdict.problems.size(), 1u) << c.what << ":\n" << verdict.text();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the problem may go on after the expected text.
    EXPECT_EQ(verdict.problems[0].rfind(c.message, 0), 0u) << c.what << ":\n" << verdict.text();
  }
}

TEST_F(InstallSetCheckerTest, FinalSystemDropsReplacedAndObsoletedPackages) {
  // newlib obsoletes the name lib, yet lib-2.0 stays, because obsoletes remove only installed
  // packages from the final system. libc-1 is in the result but already installed, so it adds no
  // second entry.
  const auto system = install_set::finalSystem(
      input({"lib-2.0.x86_64", "newlib-1.0.x86_64"}, {"lib-2.0.x86_64", "newlib-1.0.x86_64", "libc-1.x86_64"}));
  std::vector<std::string> texts;
  // Comparing printed texts as a vector checks order and repetitions as well as membership: kept
  // installed packages first, then the new ones in result order.
  for (const Package* package : system) texts.push_back(printed(*package));
  // lib-1.0 leaves twice over (replaced and obsoleted); the installed libc
  // in the result stays once, as an installed package.
  EXPECT_EQ(texts, (std::vector<std::string>{"libc-1.x86_64", "app-1.0.x86_64", "mta-1.x86_64", "foo-1.0.x86_64",
                                             "postfix-1.x86_64", "lib-2.0.x86_64", "newlib-1.0.x86_64"}));
}

// The family covers only the 32-bit x86 names. x86_64 stands outside it, and noarch matches
// nothing but itself, so a noarch build does not count as replacing an i386 one.
TEST(InstallSetArchFamily, X86FamilyAndExactTexts) {
  EXPECT_TRUE(install_set::sameArchFamily("i386", "i686"));
  EXPECT_TRUE(install_set::sameArchFamily("noarch", "noarch"));
  EXPECT_FALSE(install_set::sameArchFamily("i386", "x86_64"));
  EXPECT_FALSE(install_set::sameArchFamily("noarch", "i386"));
}

}  // namespace
