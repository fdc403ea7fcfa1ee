// The package lists of the selection over a hand-built repository: what is
// installed, in which order, what the installed system keeps out, the
// key packages, the removals and the components the resolver pulled in.

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/tests/component_fixture.h"
#include "core/tests/test_support.h"
#include "packages/package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

namespace {

using component_test::Tree;

// Packages outlive the repository, which does not own them.
struct Universe {
  // Declared ahead of the repository because members are destroyed in reverse order: the
  // repository goes first, while the packages it points to still exist.
  std::vector<std::unique_ptr<Package>> owned;
  Repository repository;

  // Takes ownership of the raw pointer and hands it back for use in lists. Type 'b' marks a
  // package of the build and 's' one of the installed system; both kinds end up in the same
  // repository and are told apart by this letter.
  Package* keep(Package* p, char type, const char* arch) {
    owned.emplace_back(p);
    p->setType(type);
    p->setArch(arch);
    return p;
  }
  // A package of the build's header list, in the repository.
  Package* build(const char* name, const char* version, const char* arch = "i386") {
    Package* p = keep(new Package(name, version), 'b', arch);
    repository.addPackage(p, nullptr);
    return p;
  }
  // A package the build description lists but the header list lacks.
  Package* unlisted(const char* name, const char* version, const char* arch = "i386") {
    return keep(new Package(name, version), 'b', arch);
  }
  Package* installed(const char* name, const char* version, const char* arch = "i386") {
    Package* p = keep(new Package(name, version), 's', arch);
    repository.addPackage(p, nullptr);
    return p;
  }
  // Unlike installed(), this creates an RPMPackage, and the architecture has no default because
  // the caller varies it.
  Package* installedRpm(const char* name, const char* version, const char* arch) {
    Package* p = keep(new RPMPackage(name, version), 's', arch);
    repository.addPackage(p, nullptr);
    return p;
  }
  Package* buildRpm(const char* name, const char* version, const char* arch) {
    Package* p = keep(new RPMPackage(name, version), 'b', arch);
    repository.addPackage(p, nullptr);
    return p;
  }
};

// Puts a component with status 1 into the tree and sets the flag directly, without going through
// select(). The pointer is returned so that a test can add key packages, port options or removals.
RkComponent* selected(Tree& t, const std::string& name, std::vector<Package*> packages) {
  RkComponent* c = t.top(name, 1);
  c->packages = std::move(packages);
  c->selected = true;
  return c;
}

// Comparing printed names instead of pointers makes a failure readable and checks order, version
// and architecture at once: "a1", "1.0" and "i386" become "a1-1.0.i386".
std::vector<std::string> printed(const cpkgs_t& list) {
  std::vector<std::string> out;
  for (const Package* p : list) {
    std::ostringstream text;
    p->print(text);
    out.push_back(text.str());
  }
  return out;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++n;
  }
  return n;
}

TEST(ComponentPackages, OrderIsByComponentThenBuildThenFirstKeySet) {
  Tree t;
  Universe u;
  Package* a1 = u.build("a1", "1.0");
  Package* shared = u.build("shared", "1.0");
  // No pointer is kept for the key packages, since components refer to them by name and the call
  // has to find them in the repository.
  u.build("k1", "2.0");
  u.build("k2", "2.0");
  u.build("other-set", "2.0");
  Package* b1 = u.build("b1", "1.0");
  Package* skipped = u.build("unselected", "1.0");

  RkComponent* a = selected(t, "a", {a1, shared});
  // Component a gives a1 and shared, then k1 and k2 from its first key set, where "cat/k2" is
  // found under its base name. The second set is not used, so "other-set" stays out. Component b
  // then adds just b1, as shared is already in the list.
  a->keyPackageSets = {{{"k1", "cat/k2"}, {}}, {{"other-set"}, {}}};
  t.top("u", 1)->packages = {skipped};
  selected(t, "b", {shared, b1});

  cpkgs_t list;
  core_test::LogTail log;
  t.manager.getPackagesToInstall(list, &u.repository, nullptr);
  EXPECT_EQ((std::vector<std::string>{"a1-1.0.i386", "shared-1.0.i386", "k1-2.0.i386",
                                      "k2-2.0.i386", "b1-1.0.i386"}),
            printed(list));
  EXPECT_EQ(1u, count(log.text(), "Scheduling the following package for installation: shared"))
      << "the second component's copy is passed over silently";
  EXPECT_NE(std::string::npos,
            log.text().find("Following packages will be installed: a1-1.0.i386 shared-1.0.i386 "
                            "k1-2.0.i386 k2-2.0.i386 b1-1.0.i386 \n ----------------\n"))
      << log.text();
}

// The call appends to the list it is given and does not clear it. The summary describes the final
// list, so "(empty)" appears only when nothing was there before and nothing was added.
TEST(ComponentPackages, SummaryOfAnEmptySelection) {
  struct Case {
    const char* what;
    bool listHeldOne;
    const char* summary;
  };
  const Case cases[] = {
      {"empty list", false, "Following packages will be installed: (empty)\n ----------------\n"},
      {"list holding a package before the call", true,
       "Following packages will be installed: pre-1.0.i386 \n ----------------\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Universe u;
    // The package is available, but its component is not selected, so it contributes nothing in
    // either row.
    t.top("idle", 1)->packages = {u.build("idle", "1.0")};
    cpkgs_t list;
    if (c.listHeldOne) list.push_back(u.build("pre", "1.0"));
    core_test::LogTail log;
    t.manager.getPackagesToInstall(list, &u.repository, nullptr);
    EXPECT_EQ(c.listHeldOne ? 1u : 0u, list.size());
    EXPECT_NE(std::string::npos, log.text().find(c.summary)) << log.text();
  }
}

// A build package is left out when the same or a newer version is
// installed, unless the component builds that port with its own options.
TEST(ComponentPackages, InstalledVersionRule) {
  struct Case {
    const char* what;
    const char* installed;  // "" for none
    bool portOptions;
    bool added;
  };
  // The candidate is 1.0 in each row. An installed 0.9 lets it through, while 1.0 and 1.1 hold it
  // back. The last row repeats the equal version and is added solely because of the port options.
  const Case cases[] = {
      {"nothing installed", "", false, true},
      {"older installed", "0.9", false, true},
      {"same installed", "1.0", false, false},
      {"newer installed", "1.1", false, false},
      {"same installed, port options", "1.0", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t;
    Universe u;
    if (*c.installed) u.installed("zf-x", c.installed);
    RkComponent* k = selected(t, "comp", {u.build("zf-x", "1.0")});
    // The options are keyed by name and version without the architecture, "zf-x-1.0", unlike the
    // printed form "zf-x-1.0.i386" in the log.
    if (c.portOptions) k->portOptions["zf-x-1.0"]["WITH_SSL"] = "yes";
    cpkgs_t list;
    core_test::LogTail log;
    t.manager.getPackagesToInstall(list, &u.repository, nullptr);
    EXPECT_EQ(c.added ? 1u : 0u, list.size());
    // The line is composed for every row, but it must be absent where the package is added and
    // appear exactly once where it is skipped.
    const std::string skip = std::string("  skip package 'zf-x-1.0.i386' from component comp - "
                                         "there is same or newer version of this package is "
                                         "installed (in system zf-x-") +
                             c.installed + ".i386)\n";
    EXPECT_EQ(c.added ? 0u : 1u, count(log.text(), skip)) << log.text();
  }
}

// Going from i386 to i686 is worth a warning. Going to x86_64 is not, and neither is an unchanged
// architecture. The warning does not influence what gets installed.
TEST(ComponentPackages, ArchitectureChangeWarningOnlyWithinTheX86Family) {
  struct Case {
    const char* installedArch;
    const char* candidateArch;
    bool warned;
  };
  const Case cases[] = {
      {"i386", "i686", true},
      {"i386", "x86_64", false},
      {"i686", "i686", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installedArch) + " -> " + c.candidateArch);
    Tree t;
    Universe u;
    u.installedRpm("zf-r", "1.0-1", c.installedArch);
    // Release 1.0-2 is newer than the installed 1.0-1, so the rule about installed versions does
    // not remove the package before its architecture is compared.
    selected(t, "comp", {u.buildRpm("zf-r", "1.0-2", c.candidateArch)});
    cpkgs_t list;
    core_test::LogTail log;
    t.manager.getPackagesToInstall(list, &u.repository, nullptr);
    EXPECT_EQ(1u, list.size()) << "the package is taken all the same";
    const std::string warning =
        std::string("Warning: The package architecture will be changed during upgrade: Trying to "
                    "upgrade zf-r-1.0-1.") +
        c.installedArch + " to zf-r-1.0-2." + c.candidateArch + "\n";
    EXPECT_EQ(c.warned ? 1u : 0u, count(log.text(), warning)) << log.text();
  }
}

// One key set runs through four outcomes: already in the list, not in the repository, installed at
// the same version, and installed at an older one. Only the last adds a package, and the missing
// one causes a warning, not an error.
TEST(ComponentPackages, KeyPackages) {
  Tree t;
  Universe u;
  // The installed copy and the build copy share a name in one repository. For k-current both are
  // 1.0, so it is skipped; for k-old the build has 2.0 against 1.0, so it is added.
  u.installed("k-current", "1.0");
  u.build("k-current", "1.0");
  u.installed("k-old", "1.0");
  u.build("k-old", "2.0");
  // A component whose build package "port" also is its key package, named
  // with a category: the list holds it already by its base name.
  RkComponent* c = selected(t, "comp", {u.build("port", "1.0")});
  c->keyPackageSets = {{{"www/port", "k-missing", "k-current", "k-old"}, {}}};
  cpkgs_t list;
  core_test::LogTail log;
  t.manager.getPackagesToInstall(list, &u.repository, nullptr);
  EXPECT_EQ((std::vector<std::string>{"port-1.0.i386", "k-old-2.0.i386"}), printed(list));
  EXPECT_EQ(1u, count(log.text(), "Warning: key package k-missing is not available\n"));
  EXPECT_EQ(1u, count(log.text(),
                      "  skip  keypackage 'k-current-1.0.i386' from component comp - same or newer "
                      "version of this package is already installed (in system "
                      "k-current-1.0.i386)\n"))
      << log.text();
  EXPECT_EQ(1u, count(log.text(), "  add package from keypackage to install list: k-old-2.0\n"));
}

TEST(ComponentPackages, PackageMissingFromTheHeaderList) {
  Tree t;
  Universe u;
  Package* good = u.build("zf-base", "1.0-2");
  u.build("zf-ghost", "1.0-1", "x86_64");  // another architecture is no match
  Package* ghost = u.unlisted("zf-ghost", "1.0-1");
  Package* after = u.build("zf-after", "1.0");
  // The order matters: good comes before the missing package and must stay in the list, while
  // after follows it and must not be reached.
  selected(t, "base", {good, ghost, after});
  cpkgs_t list;
  core_test::LogTail log;
  // The list is captured by reference, so what was appended before the throw can still be examined
  // afterwards.
  const std::optional<error> failure = core_test::thrown_error(
      [&] { t.manager.getPackagesToInstall(list, &u.repository, nullptr); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(core_test::catalogue("err_misheaders", ".inf3", ".hdr.gz") + "\n",
            failure->getText());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 3}), core_test::codes(*failure));
  EXPECT_EQ((std::vector<std::string>{"zf-base-1.0-2.i386"}), printed(list))
      << "what was appended stays, nothing after the missing one";
  // The error text is given just the two file suffixes; the log line is where the missing package
  // itself is named.
  EXPECT_EQ(1u, count(log.text(), "Package zf-ghost-1.0-1.i386 from inf3 file not found in build "
                                  "headers (hdr.gz) file.\n"))
      << log.text();
}

// Although "k" is available and the component is selected, neither its key package nor its
// ordinary package "main" may show up in the bootstrapper list.
TEST(ComponentPackages, BootstrapperPackagesHaveNoKeyPackages) {
  Tree t;
  Universe u;
  u.build("k", "1.0");
  RkComponent* c = selected(t, "comp", {u.build("main", "1.0")});
  c->bootstrapperPackages = {u.build("boot", "1.0")};
  c->keyPackageSets = {{{"k"}, {}}};
  cpkgs_t list;
  core_test::LogTail log;
  t.manager.getBootstrapperPackagesToInstall(list, &u.repository);
  EXPECT_EQ((std::vector<std::string>{"boot-1.0.i386"}), printed(list));
  EXPECT_NE(std::string::npos,
            log.text().find("Following bootstrapper packages will be installed: boot-1.0.i386 \n"))
      << log.text();
}

// "old" is named by two selected components and comes back twice, so callers must expect repeats.
// "gone" is not installed and is left out, and "older" is installed but belongs to a component
// that is not selected.
TEST(ComponentPackages, PackagesToRemoveAreInstalledOnesWithRepeats) {
  Tree t;
  Universe u;
  u.installed("old", "1.0");
  u.installed("older", "1.0");
  selected(t, "a", {})->packagesToRemove = {"old", "gone"};
  t.top("idle", 1)->packagesToRemove = {"older"};
  selected(t, "b", {})->packagesToRemove = {"old"};
  EXPECT_EQ((std::vector<std::string>{"old", "old"}),
            t.manager.getPackagesToRemove(&u.repository));
}

// Packages that a selected component accounts for are not reported: "mine" is in its package list
// and "both" in its key set. "sys" is claimed by an unselected component, but it is an installed
// package, not one of the build.
TEST(ComponentPackages, NeedAlsoNamesUnselectedComponentsOfPulledBuildPackages) {
  Tree t;
  Universe u;
  Package* mine = u.build("mine", "1.0");
  Package* both = u.build("both", "1.0");
  Package* pulled = u.build("pulled", "1.0");
  Package* system = u.installed("sys", "1.0");
  RkComponent* a = selected(t, "a", {mine});
  a->keyPackageSets = {{{"both"}, {}}};
  t.top("early", 1)->packages = {pulled, both};
  // Two unselected components claim "pulled", and just one is reported: late, created after early
  // and naming the package through a key set.
  t.top("late", 1)->keyPackageSets = {{{"pulled"}, {}}};
  t.top("sysowner", 1)->keyPackageSets = {{{"sys"}, {}}};
  core_test::LogTail log;
  // The list is written by hand in place of a resolver's result, with "pulled" and "sys" as the
  // entries that no selected component asked for.
  const cpkgs_t list = {mine, both, pulled, system};
  EXPECT_EQ((std::vector<std::string>{"late"}), t.manager.needAlso(list));
  // The message names the pulled package itself, whereas the return value names the component.
  EXPECT_NE(std::string::npos,
            log.text().find("The following packages will be installed because they are required "
                            "by the packages you selected for installation:  'pulled'\n"))
      << log.text();
}

// Which types of a pulled package name the unselected component that lists
// it: build packages, and the build packages that the RPM installer retyped
// to 't' before resolving because only unselected components list them;
// updates and installed packages do not.
TEST(ComponentPackages, NeedAlsoCountsBuildAndRetypedBuildPackages) {
  const struct {
    char type;
    std::vector<std::string> reported;
  } rows[] = {
      {'b', {"owner"}},
      {'t', {"owner"}},
      {'u', {}},
      {'s', {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("type ") + row.type);
    Tree t;
    Universe u;
    Package* mine = u.build("mine", "1.0");
    Package* pulled = u.build("pulled", "1.0");
    // The type is changed after the package has entered the repository. The component and the list
    // hold the same pointer, so they see the new type as well.
    pulled->setType(row.type);
    selected(t, "a", {mine});
    t.top("owner", 1)->packages = {pulled};
    // "mine" is listed by the selected component and so never adds a name; the result depends on
    // the type of "pulled" alone.
    EXPECT_EQ(row.reported, t.manager.needAlso({mine, pulled}));
  }
}

}  // namespace
