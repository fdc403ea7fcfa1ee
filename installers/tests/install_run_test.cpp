// The install run and the install loop of the base installer, over small
// repositories in the cache format, with an installer whose installGroup
// only records the groups it is given: what runs and in which order, what
// each failure leaves behind, how the groups are formed, and what the
// repository shows as installed after each group.
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <tinyxml.h>

#include "catalogue/release.h"
#include "core/error.h"
#include "components/tests/component_fixture.h"
#include "core/opsys.h"
#include "core/products_progress.h"
#include "core/tests/test_support.h"
#include "installers/installer.h"
#include "messages/messages.h"
#include "packages/repository.h"
#include "packages/source.h"
#include "packages/tests/resolver_fixture.h"

namespace {

using resolver_fixture::block;

// A remote source whose downloads fail.
class FailingDownloads : public Source {
 public:
  explicit FailingDownloads(Repository* repository) : Source(repository) {}
  void downloadPackage(Package* package) override {
    throw error(1, 2, 1, 1) << "download of " << package->getName() << " failed";
  }
  bool isRemote() const override { return true; }
  void doGetBrief() override {}
  void doGetFull() override {}
};

// Appends every group to the record file ("group", the names of its
// packages, then a line end), where the actions write too, or fails it:
// with an `error` when the group holds `failOn`, with a std::runtime_error
// when it holds `throwStdOn`.
class RecordingInstaller : public Installer {
 public:
  RecordingInstaller(Repository* repository, ComponentManager* components, std::string record)
      : Installer(repository, components, nullptr, RunSettings()), record_(std::move(record)) {}

  const cpkgs_t& resolveAll() override { return resolvedList; }

  void installGroup(const cpkgs_t& group) override {
    std::string line = "group";
    bool fail = false;
    bool failStd = false;
    for (const Package* package : group) {
      line += std::string(" ") + package->getName();
      fail = fail || failOn == package->getName();
      failStd = failStd || throwStdOn == package->getName();
    }
    std::ofstream(record_, std::ios::app) << line << (fail || failStd ? " failed\n" : "\n");
    if (fail) throw error(6, 1, 3, 3) << "group failed";
    if (failStd) throw std::runtime_error("group broke");
  }

  // The lists to install; each listed package to install gets a file of
  // its own, as a download leaves it, except `withoutFile`, which keeps its
  // bare name.
  void setLists(const cpkgs_t& bootstrapper, const cpkgs_t& resolved,
                const std::string& withoutFile = "") {
    bootstrapperPackages = bootstrapper;
    resolvedList = resolved;
    for (const cpkgs_t* list : {&bootstrapper, &resolved}) {
      for (const Package* listed : *list) {
        if (listed->getType() == 's' || listed->getType() == 'd' ||
            withoutFile == listed->getName() || listed->getFilename().find('/') != std::string::npos)
          continue;
        const std::string file = downloads_.path() + "/" + listed->getFilename();
        core_test::write_file(file, "package");
        const_cast<Package*>(listed)->setFilename(file);
      }
    }
  }
  using Installer::updateSystemRepository;

  std::string failOn;
  std::string throwStdOn;

 private:
  std::string record_;
  core_test::TempDir downloads_;
};

// Gives the component actions that append their word to `record`, each with
// exit status 0 unless `failing` names it.
void giveActions(RkComponent* component, const std::string& record,
                 const std::string& failing) {
  struct Act {
    const char* sequence;
    const char* stage;
    const char* word;
  };
  static const Act acts[] = {
      {"prep", "execute", "prep"},   {"prep", "commit", "prep-commit"},
      {"prep", "rollback", "prep-rollback"}, {"post", "execute", "post"},
      {"post", "commit", "post-commit"},     {"post", "rollback", "post-rollback"},
      {"pkgs", "rollback", "pkgs-rollback"},
  };
  TiXmlElement bootstrapper("bootstrapper");
  for (const Act& act : acts) {
    TiXmlElement action("action");
    action.SetAttribute("sequence", act.sequence);
    action.SetAttribute("stage", act.stage);
    std::string command = std::string("echo ") + act.word + " >> " + record;
    if (failing == act.word) command += "; exit 3";
    action.SetAttribute("exec-cmd", command.c_str());
    bootstrapper.InsertEndChild(action);
  }
  component->selected = true;
  component->bootstrapper.parseActions(&bootstrapper);
}

class InstallRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Opsys::resetProcessState();
    Opsys::setOverrideArch("x86_64");
  }
  void TearDown() override { Opsys::resetProcessState(); }

  Package* package(const resolver_fixture::Universe& universe, const std::string& text) {
    return const_cast<Package*>(universe[text]);
  }
};

// The failures of the install run, each with what ran before it and the
// state it leaves: the record holds the groups and the actions in the order
// they ran.
TEST_F(InstallRunTest, FailuresLeaveTheStateOfTheirStep) {
  const std::string kRun = "group zf-boot\nprep\nprep-commit\ngroup zf-lib\ngroup zf-base\n";
  struct Case {
    const char* what;
    bool systemOnly;
    bool emptyList;
    bool remote;             // a package of a source whose downloads fail
    std::string failOn;      // the group holding it fails with an `error`
    std::string throwStdOn;  // ... with a std::runtime_error
    std::string failingAction;
    std::string record;
    std::string error;  // the error's text; empty: the run succeeds (or see stdError)
    std::vector<int> codes;
    std::string installed;  // the packages of the list that ended installed
  };
  const auto text = [](const char* key) { return Messages::getMessage(key) + "\n"; };
  const Case cases[] = {
      {"success", false, false, false, "", "", "", kRun + "post\npost-commit\n", "", {},
       "zf-boot zf-lib zf-base"},
      {"the download fails: nothing runs", false, false, true, "", "", "", "",
       "download of zf-remote failed\n", {1, 2, 1, 1}, ""},
      {"a bootstrapper package fails: no action runs", false, false, false, "zf-boot", "", "",
       "group zf-boot failed\n", "group failed\n", {6, 1, 3, 3}, ""},
      {"a prep action fails: rolled back, the bootstrapper package stays", false, false, false,
       "", "", "prep", "group zf-boot\nprep\nprep-rollback\n", text("err_prep_actions_failed"),
       {4, 0, 2, 2}, "zf-boot"},
      {"the package stage fails: the package-failure actions run, earlier groups stay", false,
       false, false, "zf-base", "", "",
       "group zf-boot\nprep\nprep-commit\ngroup zf-lib\ngroup zf-base failed\npkgs-rollback\n",
       "group failed\n", {6, 1, 3, 3}, "zf-boot zf-lib"},
      {"a std::runtime_error from the stage passes without package-failure actions", false,
       false, false, "", "zf-base", "",
       "group zf-boot\nprep\nprep-commit\ngroup zf-lib\ngroup zf-base failed\n", "", {},
       "zf-boot zf-lib"},
      {"a post action fails: rolled back, everything installed", false, false, false, "", "",
       "post", kRun + "post\npost-rollback\n", text("err_post_actions_failed"), {4, 0, 2, 2},
       "zf-boot zf-lib zf-base"},
      {"system packages only: no actions, no build package", true, false, false, "", "", "",
       "group zf-lib\n", "", {}, "zf-lib"},
      {"system packages only, failing: the package-failure actions still run", true, false,
       false, "zf-lib", "", "", "group zf-lib failed\npkgs-rollback\n", "group failed\n",
       {6, 1, 3, 3}, ""},
      {"an empty list still runs prep and post", false, true, false, "", "", "",
       "prep\nprep-commit\npost\npost-commit\n", "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resolver_fixture::Universe universe;
    universe.load('s', block("sysbase", "1.0-1", "x86_64"));
    universe.load('b', block("zf-boot", "1.0-1", "noarch") +
                           block("zf-base", "1.0-2", "noarch", {"R:zf-lib >= 1.1"}));
    universe.load('u', block("zf-lib", "1.1-1", "x86_64"));
    FailingDownloads remote(&universe.repository);
    {
      const core_test::TextStream stream(block("zf-remote", "1.0-1", "noarch"));
      universe.repository.addFromCache(stream.file, 'b', Repository::add_all, &remote);
    }
    component_test::Tree tree;
    core_test::TempDir dir;
    const std::string record = dir.path() + "/record";
    core_test::write_file(record, "");
    giveActions(tree.top("base", 1), record, c.failingAction);

    cpkgs_t list;
    cpkgs_t boot;
    if (!c.emptyList) {
      boot = {universe["zf-boot-1.0-1.noarch"]};
      list = {universe["zf-boot-1.0-1.noarch"], universe["zf-lib-1.1-1.x86_64"],
              universe["zf-base-1.0-2.noarch"]};
    }
    if (c.remote) list.push_back(universe["zf-remote-1.0-1.noarch"]);

    core_test::LogTail log;
    std::optional<error> failure;
    bool stdFailure = false;
    {
      RecordingInstaller installer(&universe.repository, &tree.manager, record);
      installer.setLists(boot, list);
      installer.failOn = c.failOn;
      installer.throwStdOn = c.throwStdOn;
      try {
        failure = core_test::thrown_error([&] { installer.install(c.systemOnly); });
      } catch (const std::runtime_error&) {
        stdFailure = true;
      }
    }
    EXPECT_EQ(core_test::read_file(record), c.record);
    EXPECT_EQ(stdFailure, !c.throwStdOn.empty());
    if (c.error.empty()) {
      EXPECT_FALSE(failure.has_value()) << failure->getText();
    } else {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), c.error);
      EXPECT_EQ(core_test::codes(*failure), c.codes);
    }
    EXPECT_EQ(log.text().find("Starting installation of packages\n") != std::string::npos,
              !c.remote)
        << log.text();

    std::string installed;
    for (const Package* p : list) {
      if (p->getType() != 's') continue;
      installed += (installed.empty() ? "" : " ") + std::string(p->getName());
    }
    EXPECT_EQ(installed, c.installed);
  }
}

// A package still without its file once the download is done (a size-0
// entry is never downloaded and keeps its bare name) stops the run before
// any group or action.
TEST_F(InstallRunTest, APackageWithoutItsFileStopsTheRunBeforeAnything) {
  resolver_fixture::Universe universe;
  universe.load('b', block("zf-boot", "1.0-1", "noarch") + block("zf-base", "1.0-2", "noarch"));
  component_test::Tree tree;
  core_test::TempDir dir;
  const std::string record = dir.path() + "/record";
  core_test::write_file(record, "");
  giveActions(tree.top("base", 1), record, "");

  std::optional<error> failure;
  {
    RecordingInstaller installer(&universe.repository, &tree.manager, record);
    installer.setLists({universe["zf-boot-1.0-1.noarch"]},
                       {universe["zf-boot-1.0-1.noarch"], universe["zf-base-1.0-2.noarch"]},
                       "zf-base");
    failure = core_test::thrown_error([&] { installer.install(false); });
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->getText(), "The file zf-base-1.0-2.noarch.rpm was not found.\n");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 2, 1, 1}));
  EXPECT_EQ(core_test::read_file(record), "");
}

// The loop resolves in a repository of its own, which rewrites the
// requirement lists of the packages both share; the main repository then
// resolves them again before it answers, so that a provider only it holds
// is still known.
TEST_F(InstallRunTest, TheMainRepositoryResolvesAgainAfterTheLoop) {
  resolver_fixture::Universe universe;
  universe.load('s', block("sysbase", "1.0-1", "x86_64", {"P:cap"}));
  universe.load('u', block("zf-alt", "1.0-1", "x86_64", {"P:cap"}));
  universe.load('b', block("zf-a", "1.0-1", "noarch", {"R:cap"}));
  const Package* a = universe["zf-a-1.0-1.noarch"];
  const auto providers = [&] {
    universe.repository.getRequirers(a);  // a lookup that needs the lists
    std::string names;
    for (std::size_t i = 0; const Dependency* provide = a->getRequire(0)->getResolved(i); ++i) {
      names += std::string(names.empty() ? "" : " ") + provide->getOwner()->getName();
    }
    return names;
  };
  const std::string before = providers();
  ASSERT_TRUE(before == "sysbase zf-alt" || before == "zf-alt sysbase") << before;

  component_test::Tree tree;
  core_test::TempDir dir;
  {
    RecordingInstaller installer(&universe.repository, &tree.manager, dir.path() + "/record");
    installer.setLists({}, {a});
    cpkgs_t list = {a};
    installer.installPackages(list, false);
  }
  EXPECT_EQ(core_test::read_file(dir.path() + "/record"), "group zf-a\n");
  EXPECT_EQ(providers(), before);
}

// A requirement that two installed packages meet alike (gawk and mawk both
// provide "awk") needs nothing installed: the package forms its group.
TEST_F(InstallRunTest, TwoInstalledProvidersOfOneRequirementNeedNothing) {
  resolver_fixture::Universe universe;
  universe.load('s', block("gawk", "1.0-1", "x86_64", {"P:awk"}) +
                         block("mawk", "1.0-1", "x86_64", {"P:awk"}));
  universe.load('b', block("zf-a", "1.0-1", "noarch", {"R:awk"}));
  const Package* a = universe["zf-a-1.0-1.noarch"];
  component_test::Tree tree;
  core_test::TempDir dir;
  {
    RecordingInstaller installer(&universe.repository, &tree.manager, dir.path() + "/record");
    installer.setLists({}, {a});
    cpkgs_t list = {a};
    const std::optional<error> failure =
        core_test::thrown_error([&] { installer.installPackages(list, false); });
    EXPECT_FALSE(failure.has_value()) << failure->getText();
  }
  EXPECT_EQ(core_test::read_file(dir.path() + "/record"), "group zf-a\n");
}

// How the install loop cuts a list into groups: one group per package whose
// other needs are installed, same-version twins together, a cycle in one
// group, installed packages and build packages (system packages only) left
// out, and the stage reported with one step per package to install.
TEST_F(InstallRunTest, GroupsFollowTheDependencies) {
  struct Case {
    const char* what;
    std::string built;          // cache blocks of type 'b'
    std::vector<std::string> list;  // printed packages; "remover" for zf-old's remover
    bool systemOnly;
    std::string groups;
    int steps;
  };
  const Case cases[] = {
      {"independent packages, one group each, twins together",
       block("zf-a", "1.0-1", "noarch") + block("zf-multi", "1.0-1", "x86_64") +
           block("zf-multi", "1.0-1", "i686") + block("zf-multi", "0.9-1", "i686"),
       {"zf-a-1.0-1.noarch", "zf-multi-1.0-1.x86_64", "zf-multi-0.9-1.i686",
        "zf-multi-1.0-1.i686"},
       false, "group zf-a\ngroup zf-multi zf-multi\ngroup zf-multi\n", 4},
      {"a chain goes in dependency order, installed members never again",
       block("zf-c", "1.0-1", "noarch", {"R:zf-b"}) + block("zf-b", "1.0-1", "noarch", {"R:zf-a"}) +
           block("zf-a", "1.0-1", "noarch", {"R:sysbase"}),
       {"zf-c-1.0-1.noarch", "zf-b-1.0-1.noarch", "zf-a-1.0-1.noarch"},
       false, "group zf-a\ngroup zf-b\ngroup zf-c\n", 3},
      {"a cycle is one group, started from the last of the closure",
       block("zf-cyc-a", "1.0-1", "noarch", {"R:zf-cyc-b"}) +
           block("zf-cyc-b", "1.0-1", "noarch", {"R:zf-cyc-a"}),
       {"zf-cyc-a-1.0-1.noarch", "zf-cyc-b-1.0-1.noarch"},
       false, "group zf-cyc-b zf-cyc-a\n", 2},
      {"installed packages of the list form no group",
       "",
       {"sysbase-1.0-1.x86_64"},
       false, "", 0},
      {"system packages only: build packages are left out, updates and removers kept",
       block("zf-app", "1.0-1", "noarch", {"R:zf-lib"}),
       {"zf-app-1.0-1.noarch", "zf-lib-1.1-1.x86_64", "remover"},
       true, "group zf-lib\ngroup dummy_obsoleter_zf-old\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resolver_fixture::Universe universe;
    universe.load('s', block("sysbase", "1.0-1", "x86_64") + block("zf-old", "1.0-1", "noarch"));
    universe.load('u', block("zf-lib", "1.1-1", "x86_64"));
    if (!c.built.empty()) universe.load('b', c.built);
    const Package* remover = universe.repository.addRemoverFor("zf-old");
    cpkgs_t list;
    for (const std::string& text : c.list) {
      list.push_back(text == "remover" ? remover : universe[text]);
    }
    core_test::TempDir dir;
    const std::string record = dir.path() + "/record";
    core_test::write_file(record, "");
    component_test::Tree tree;
    core_test::LogTail log;
    {
      RecordingInstaller installer(&universe.repository, &tree.manager, record);
      installer.setLists({}, list);
      EXPECT_NO_THROW(installer.installPackages(list, c.systemOnly));
    }
    EXPECT_EQ(core_test::read_file(record), c.groups);
    // The install stage, 4 of 4, with one step per package to install.
    EXPECT_NE(log.text().find("Progress::stage: --- 4/4 (" + std::to_string(c.steps) + " steps) "),
              std::string::npos)
        << log.text();
    // The run's debug texts are one log line each.
    for (const std::string line : {"Installer::Installer: create ProductsProgress \n",
                                   "installPackages: find non-system package to installation\n"}) {
      EXPECT_NE(log.text().find(line), std::string::npos) << line;
      EXPECT_EQ(log.text().find(line + "\n"), std::string::npos) << "an empty line after " << line;
    }
  }
}

// The progress shows a package at stage 3 once its group was handed to
// installGroup, also when the group failed; the packages after a failing
// group keep their stage, and the failing group is not marked installed.
TEST_F(InstallRunTest, EveryGroupTriedReachesStageThreeInTheProgress) {
  struct Case {
    const char* what;
    std::string failOn;
    std::map<std::string, int> stages;
  };
  const Case cases[] = {
      {"every group installed", "",
       {{"zf-a", 3}, {"zf-b", 3}, {"zf-c", 3}, {"zf-unlisted", 0}}},
      {"the middle group fails", "zf-b",
       {{"zf-a", 3}, {"zf-b", 3}, {"zf-c", 0}, {"zf-unlisted", 0}}},
      {"the first group fails", "zf-a",
       {{"zf-a", 3}, {"zf-b", 0}, {"zf-c", 0}, {"zf-unlisted", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resolver_fixture::Universe universe;
    universe.load('s', block("sysbase", "1.0-1", "x86_64"));
    universe.load('b', block("zf-c", "1.0-1", "noarch", {"R:zf-b"}) +
                           block("zf-b", "1.0-1", "noarch", {"R:zf-a"}) +
                           block("zf-a", "1.0-1", "noarch"));
    cpkgs_t list = {universe["zf-c-1.0-1.noarch"], universe["zf-b-1.0-1.noarch"],
                    universe["zf-a-1.0-1.noarch"]};
    core_test::TempDir dir;
    const std::string record = dir.path() + "/record";
    core_test::write_file(record, "");
    component_test::Tree tree;
    std::map<std::string, int> stages;
    {
      RecordingInstaller installer(&universe.repository, &tree.manager, record);
      installer.setLists({}, list);
      installer.failOn = c.failOn;
      ProductsProgress* progress = ProductsProgress::instance();
      ASSERT_NE(progress, nullptr);
      for (const char* name : {"zf-a", "zf-b", "zf-c", "zf-unlisted"}) {
        progress->add_product_package(boost::shared_ptr<Release>(), name);
      }
      const std::optional<error> failure =
          core_test::thrown_error([&] { installer.installPackages(list, false); });
      EXPECT_EQ(failure.has_value(), !c.failOn.empty());
      for (const auto& entry : progress->packages()) stages[entry.first] = entry.second.stage;
    }
    EXPECT_EQ(stages, c.stages);
    if (!c.failOn.empty()) {
      EXPECT_NE(universe[c.failOn + "-1.0-1.noarch"]->getType(), 's');
    }
  }
}

// The loop resolves an examined package again after each black-listing, at
// most 100 times. zf-app needs "cap" and the requested zf-anchor; the best
// providers of "cap" (higher provide versions) are in the resolved list but
// not among the packages being installed, as in the bootstrapper stage, and
// each conflicts with zf-anchor, so each attempt black-lists one of them and
// starts again. zf-good, the weakest provider, fits.
TEST_F(InstallRunTest, AGroupIsResolvedAgainAtMostOneHundredTimes) {
  struct Case {
    const char* what;
    int conflicting;     // providers of "cap" that conflict with zf-anchor
    std::string groups;  // empty: the loop gives up
  };
  const Case cases[] = {
      {"100 attempts, each black-listing a provider: err_prep_group", 100, ""},
      {"the 100th attempt finds zf-good and the loop goes on", 99,
       "group zf-good\ngroup zf-anchor\ngroup zf-app\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resolver_fixture::Universe universe;
    universe.load('s', block("sysbase", "1.0-1", "x86_64"));
    universe.load('b', block("zf-app", "1.0-1", "noarch", {"R:cap", "R:zf-anchor"}) +
                           block("zf-anchor", "1.0-1", "noarch"));
    std::string providers = block("zf-good", "1.0-1", "noarch", {"P:cap = 1"});
    for (int k = 1; k <= c.conflicting; ++k) {
      providers += block("zf-cap" + std::to_string(k), "1.0-1", "noarch",
                         {"P:cap = " + std::to_string(k + 1), "C:zf-anchor"});
    }
    universe.load('u', providers);
    cpkgs_t resolved;
    for (const Package* p : universe.repository.pkgList()) {
      if (p->getType() != 's') resolved.push_back(p);
    }
    cpkgs_t listed = {universe["zf-app-1.0-1.noarch"], universe["zf-anchor-1.0-1.noarch"]};

    core_test::TempDir dir;
    const std::string record = dir.path() + "/record";
    core_test::write_file(record, "");
    component_test::Tree tree;
    std::optional<error> failure;
    {
      RecordingInstaller installer(&universe.repository, &tree.manager, record);
      installer.setLists({}, resolved);
      failure = core_test::thrown_error([&] { installer.installPackages(listed, false); });
    }
    EXPECT_EQ(core_test::read_file(record), c.groups);
    if (c.groups.empty()) {
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->getText(), Messages::getMessage("err_prep_group") + "\n");
      EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{5, 1, 1, 3}));
    } else {
      EXPECT_FALSE(failure.has_value()) << failure->getText();
    }
  }
}

// After a group: the installed packages it obsoletes and the older
// installed versions of its packages become 'z' and leave the main
// repository, while a repository that shares the packages (the loop's own)
// still lists them; newer installed versions stay; the group becomes 's'.
TEST_F(InstallRunTest, UpdateSystemRepositoryRemovesReplacedPackagesFromTheMainRepository) {
  resolver_fixture::Universe universe;
  universe.load('s', block("zf-lib", "1.0-1", "x86_64") + block("zf-lib", "3.0-1", "x86_64") +
                         block("zf-legacy", "1.0-1", "x86_64") +
                         block("zf-other", "1.0-1", "x86_64"));
  universe.load('u', block("zf-lib", "2.0-1", "x86_64", {"O:zf-legacy"}));
  Repository shared;
  for (Package* p : universe.repository.pkgList()) shared.addPackage(p, p->getSource());
  const Package* older = universe["zf-lib-1.0-1.x86_64"];
  const Package* newer = universe["zf-lib-3.0-1.x86_64"];
  const Package* legacy = universe["zf-legacy-1.0-1.x86_64"];
  const Package* other = universe["zf-other-1.0-1.x86_64"];
  const Package* update = universe["zf-lib-2.0-1.x86_64"];

  core_test::TempDir dir;
  component_test::Tree tree;
  {
    RecordingInstaller installer(&universe.repository, &tree.manager, dir.path() + "/record");
    installer.updateSystemRepository({update});
  }
  struct Expect {
    const Package* package;
    char type;
    bool inMain;
  };
  const Expect expected[] = {
      {older, 'z', false}, {legacy, 'z', false}, {newer, 's', true},
      {other, 's', true},  {update, 's', true},
  };
  const auto listed = [](const Repository& repository, const Package* package) {
    for (const Package* p : repository.pkgList()) {
      if (p == package) return true;
    }
    return false;
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(printed(*e.package));
    EXPECT_EQ(e.package->getType(), e.type);
    EXPECT_EQ(listed(universe.repository, e.package), e.inMain);
    EXPECT_TRUE(listed(shared, e.package));
  }
  EXPECT_EQ(universe.repository.findSystemPackage("zf-legacy"), nullptr);
}

}  // namespace
