// The micro-update manager over a component tree built in code and patch
// descriptions of a local temporary source: which patches the walk hands
// over, what installing them decides and logs, the prepare pass before any
// change, failing and cancelled shell items, the container-agent guard, the
// progress of the run and the destructor over a damaged installed
// micro-updates file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "catalogue/tests/build_owner.h"
#include "core/error.h"
#include "components/component.h"
#include "components/component_manager.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "core/tinybind.h"
#include "installers/installer.h"
#include "messages/messages.h"
#include "micro_updates/micro_update_manager.h"
#include "micro_updates/mu_installed_db.h"
#include "micro_updates/mu_patch.h"
#include "packages/repository.h"
#include "packages/source.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

using core_test::read_file;
using core_test::thrown_error;
using core_test::write_file;

boost::shared_ptr<Build> buildOf(const std::string& productId, const std::string& version) {
  boost::shared_ptr<Product> product(new Product(productId, productId));
  product->keypackages().push_back({productId + "-core"});
  boost::shared_ptr<Release> release(
      new Release(product, productId + "-" + version, productId + " " + version, version, "0.1"));
  // Installed and up to date, as a release with due patches is.
  release->selected = true;
  release->actuality = Release::ACTUAL;
  release->installed_version = version;
  release->update_mode = Release::MODE_UP2DATE;
  return catalogue_test::holdingRelease(boost::shared_ptr<Build>(
      new Build(release, "Linux", "Debian", "12", "x86_64", "", "", "x.build.inf3", "")));
}

std::string description(const std::string& productId, const std::string& version,
                        const std::string& patches) {
  return "<patches><product id=\"" + productId + "\" version=\"" + version + "\">" + patches +
         "</product></patches>";
}
std::string patch(const std::string& version, const std::string& items) {
  return "<patch version=\"" + version + "\" timestamp=\"t" + version + "\"><package>" + items +
         "</package></patch>";
}
std::string shell(const std::string& command) { return "<shell cmd=\"" + command + "\"/>"; }

// One run's manager over a component tree, the patch descriptions of a
// temporary source and an installed micro-updates file in a temporary home;
// the panel's service script is a file of the test that records its calls.
class Walk : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(0, ::mkdir((source_ / "p").c_str(), 0755));
    MUInstalledDB::setDbPath(home_ / "microupdates.xml");
    MicroUpdateManager::setPanelScripts(&panel_);
    write_file(panel_[0], "#!/bin/sh\necho \"$*\" >> " + home_ / "panel.calls" + "\n");
    ASSERT_EQ(0, ::chmod(panel_[0].c_str(), 0755));
  }
  void TearDown() override {
    manager_.reset();
    MUInstalledDB::setDbPath("");
    MicroUpdateManager::setPanelScripts(nullptr);
  }

  // A top-level component of a build (the main component of its product
  // when it is its first), with its status computed: installed at
  // `installed`, available at `available`.
  RkComponent* component(const boost::shared_ptr<Build>& build, const std::string& name,
                         bool selected = true, const std::string& installed = "1.0-1",
                         const std::string& available = "1.0-1") {
    boost::shared_ptr<RkComponent> c = components_.createComponent(build, name, name + " files", "", {});
    c->status = installed == available ? 3 : 2;
    c->installedVersion = installed;
    c->availableVersion = available;
    c->selected = selected;
    components_.nodes.push_back(c);
    return c.get();
  }

  // Reads a description (written as "p/d<n>.xml" of the source, its files
  // beside it) for `build`.
  void describe(const boost::shared_ptr<Build>& build, const std::string& text) {
    const std::string name = "p/d" + std::to_string(++descriptions_) + ".xml";
    write_file(source_ / name, text);
    manager().parseUrl(build, name);
  }

  MicroUpdateManager& manager() {
    if (!manager_) manager_.reset(new MicroUpdateManager(&fetcher_, &components_, settings_));
    return *manager_;
  }

  // The patch ids the walk hands over, in order.
  std::vector<std::string> accepted() {
    struct Ids : MicroUpdateManager::Visitor {
      void visit(const boost::shared_ptr<MUPatch>& patch, RkComponent* main) override {
        ids.push_back(patch->id() + "@" + main->name);
      }
      std::vector<std::string> ids;
    } ids;
    manager().accept(ids);
    return ids.ids;
  }

  // A new run: no manager, no component, no installed micro-updates file,
  // nothing recorded by the commands of earlier runs.
  void fresh() {
    manager_.reset();
    components_.nodes.clear();
    for (const char* name : {"microupdates.xml", "panel.calls", "shell.out"}) {
      ::unlink((home_ / name).c_str());
    }
    MUInstalledDB::setDbPath(home_ / "microupdates.xml");
  }

  std::string panelCalls() const {
    return core_test::lexists(home_ / "panel.calls") ? read_file(home_ / "panel.calls") : "";
  }

  core_test::TempDir source_;
  core_test::TempDir target_;
  core_test::TempDir home_;
  core_test::TempDir files_;
  std::vector<std::string> panel_{home_ / "trv"};
  FileFetcher fetcher_{SourceUrl(source_.path()), target_.path()};
  ComponentManager components_;
  std::unique_ptr<MicroUpdateManager> manager_;
  // The run's settings that manager() makes the manager with.
  RunSettings settings_;
  int descriptions_ = 0;
};

// Which entries and patches the walk hands over, and the lines that say
// why the others are passed over.
TEST_F(Walk, TheWalkHandsOverTheDuePatchesOfLoadedReleases) {
  struct Case {
    const char* what;
    std::function<void(Walk&)> setUp;
    std::vector<std::string> accepted;
    std::string logged;
  };
  const Case cases[] = {
      {"a product whose components are not loaded",
       [](Walk& w) {
         w.component(buildOf("other", "1.0"), "base");
         w.describe(buildOf("tarvo", "9.9"), description("tarvo", "9.9", patch("1", shell("true"))));
       },
       {},
       "Skipping installation of patches for the product tarvo-9.9because components for this "
       "product is not loaded.\n"},
      {"an entry of another release than the loaded one",
       [](Walk& w) {
         w.component(buildOf("tarvo", "11.0"), "base");
         w.describe(buildOf("tarvo", "10.0"), description("tarvo", "10.0", patch("1", shell("true"))));
       },
       {},
       "Skip patches for product tarvo-10.0because loaded components for release version 11.0\n"},
      {"a patch recorded as installed",
       [](Walk& w) {
         const boost::shared_ptr<Build> build = buildOf("tarvo", "1.0");
         w.component(build, "web");
         w.component(build, "base");
         w.describe(build, description("tarvo", "1.0", patch("2", shell("true"))));
         MUInstalledDB::instance()->setInstalled(MUPatch("tarvo", "1.0", "3", ""));
       },
       {},
       "DEBUG: patch tarvo-1.0~patch2 is allready installed, skip it.\n"},
      {"the same with the reinstall flag: handed to the product's base",
       [](Walk& w) {
         const boost::shared_ptr<Build> build = buildOf("tarvo", "1.0");
         w.component(build, "web");
         w.component(build, "base");
         w.describe(build, description("tarvo", "1.0", patch("2", shell("true"))));
         MUInstalledDB::instance()->setInstalled(MUPatch("tarvo", "1.0", "2", ""));
         w.manager().setForceReinstall();
       },
       {"tarvo-1.0~patch2@base"},
       "DEBUG: accept patch tarvo-1.0~patch2 because force_reinstall flag.\n"},
      {"two products, each with its main component",
       [](Walk& w) {
         const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "1.0");
         const boost::shared_ptr<Build> other = buildOf("other", "2.0");
         w.component(other, "mail");
         w.component(tarvo, "base");
         w.describe(tarvo, description("tarvo", "1.0", patch("1", shell("true"))));
         w.describe(other, description("other", "2.00", patch("4", shell("true"))));
         MUInstalledDB::instance()->setInstalled(MUPatch("tarvo", "1.0", "0.9", ""));
       },
       {"tarvo-1.0~patch1@base", "other-2.00~patch4@mail"},
       "DEBUG: patch other-2.00~patch4 not installed, accept.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.setUp(*this);
    core_test::LogTail log;
    EXPECT_EQ(c.accepted, accepted());
    EXPECT_EQ(!c.accepted.empty(), manager().needsPatch());
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
  }
}

// markComponentsWithMicroUpdates marks the main component of a product with
// a due patch (an up-to-date component then reads "upgrade"), and nothing
// else.
TEST_F(Walk, MarkingTheComponentsOfDuePatches) {
  const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "1.0");
  RkComponent* base = component(tarvo, "base");
  RkComponent* web = component(tarvo, "web");
  RkComponent* other = component(buildOf("other", "1.0"), "base");
  describe(tarvo, description("tarvo", "1.0", patch("1", shell("true"))));
  core_test::LogTail log;
  manager().markComponentsWithMicroUpdates();
  EXPECT_EQ(2, base->getStatus());
  EXPECT_EQ(3, web->getStatus());
  EXPECT_EQ(3, other->getStatus());
  EXPECT_TRUE(tarvo->release.lock()->micro_updates_available);
  EXPECT_NE(std::string::npos,
            log.text().find("DEBUG: RkComponent::setMicroUpdateAvailable: base have microupdate"));
}

// What installPatches decides, in its order: "--skip-patch" first, then due
// patches of a main component that is selected or at its available
// version, then the two reasons for installing nothing.
TEST_F(Walk, InstallPatchesDecides) {
  struct Case {
    const char* what;
    bool skip;
    bool selected;
    std::string installed;  // the available version is 1.0-2
    bool entryOfLoadedRelease;
    bool recorded;
    bool result;
    std::string logged;
  };
  const std::string applied = "Patch will not be installed since it is already applied.\n";
  const std::string none = "Patch will not be installed since there are no patches available.\n";
  const Case cases[] = {
      {"--skip-patch with a due patch", true, true, "1.0-2", true, false, false,
       "Patch will not be installed since --skip-patch option was specified.\n"},
      {"selected, due", false, true, "0.9-1", true, false, true,
       "DEBUG: base v.0.9-1 was installed, and we did upgraded to v.1.0-2\n"},
      {"unselected at the available version, due", false, false, "1.0-2", true, false, true,
       "DEBUG: base v.1.0-2 was installed, and we did not upgraded to v.1.0-2\n"},
      {"unselected at another version, an entry of the loaded release", false, false, "0.9-1",
       true, false, false, "Patch will not be installed since base is not upgraded to v.1.0-2.\n"},
      {"unselected at another version, no entry of the loaded release", false, false, "0.9-1",
       false, false, false, none},
      {"every patch recorded", false, true, "1.0-2", true, true, false, applied},
      {"no entry at all", false, true, "1.0-2", false, false, false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    settings_.skipPatches = c.skip;
    const boost::shared_ptr<Build> build = buildOf("tarvo", "1.0");
    component(build, "base", c.selected, c.installed, "1.0-2");
    describe(c.entryOfLoadedRelease ? build : buildOf("tarvo", "2.0"),
             description("tarvo", c.entryOfLoadedRelease ? "1.0" : "2.0",
                         patch("1", shell("echo ran >> " + home_ / "shell.out"))));
    if (c.recorded) MUInstalledDB::instance()->setInstalled(MUPatch("tarvo", "1.0", "1", ""));
    core_test::LogTail log;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, manager().installPatches(nullptr, nullptr));
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    EXPECT_EQ(c.result ? "restart\n" : "", panelCalls());
    if (c.result) {
      EXPECT_EQ("Installing patches...\nPatches were installed successfully.\n", console);
      EXPECT_EQ("ran\n", read_file(home_ / "shell.out"));
      EXPECT_NE(std::string::npos, read_file(home_ / "microupdates.xml")
                                       .find("<patch version=\"1\" timestamp=\"t1\" />"));
    }
  }

  // An empty tree: the patch step fails, the walks pass over it.
  fresh();
  describe(buildOf("tarvo", "1.0"), description("tarvo", "1.0", patch("1", shell("true"))));
  EXPECT_FALSE(manager().needsPatch());
  EXPECT_NO_THROW(manager().markComponentsWithMicroUpdates());
  const std::optional<error> empty = thrown_error([&] { manager().installPatches(nullptr, nullptr); });
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(Messages::getMessage("err_binf3_nocomps2") + "\n", empty->getText());
}

// Every due patch is prepared before any is applied: a file missing on the
// source for the second product's patch changes nothing at all; a failed
// replacement in the first patch leaves the second unapplied, the panel not
// restarted and the first patch unrecorded, its earlier items applied.
TEST_F(Walk, PrepareBeforeApplyAndStopAtTheFirstFailure) {
  const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "1.0");
  const boost::shared_ptr<Build> other = buildOf("other", "1.0");
  component(tarvo, "base");
  component(other, "base");
  const std::string first = files_ / "first.conf";
  const std::string second = files_ / "second.conf";
  write_file(first, "old first\n");
  write_file(second, "old second\n");
  write_file(source_ / "p/first.new", "new first\n");
  const std::string firstMd5 = core_test::command_output("md5sum < " + source_ / "p/first.new").substr(0, 32);
  auto file = [](const std::string& name, const std::string& target, const std::string& md5) {
    return "<file name=\"" + name + "\" target=\"" + target + "\" md5=\"" + md5 + "\"/>";
  };
  describe(tarvo, description("tarvo", "1.0",
                              patch("1", shell("echo tarvo >> " + files_ / "shell.out") +
                                             file("first.new", first, firstMd5))));
  describe(other, description("other", "1.0",
                              patch("1", file("missing.new", second, "0123456789abcdef0123456789abcdef"))));
  ::testing::internal::CaptureStderr();
  const std::optional<error> missing = thrown_error([&] { manager().installPatches(nullptr, nullptr); });
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ("error during prepare patch other-1.0~patch1\nThe file " + source_ / "p/missing.new" +
                " was not found.\n",
            missing->getText());
  EXPECT_EQ("old first\n", read_file(first));
  EXPECT_EQ("old second\n", read_file(second));
  EXPECT_FALSE(core_test::lexists(files_ / "shell.out"));
  EXPECT_FALSE(core_test::lexists(home_ / "microupdates.xml"));
  EXPECT_EQ("", panelCalls());

  // The first patch's file now targets a directory: its replacement fails
  // after its shell item ran.
  fresh();
  component(tarvo, "base");
  component(other, "base");
  const std::string directory = files_ / "dir.conf";
  ASSERT_EQ(0, ::mkdir(directory.c_str(), 0755));
  write_file(source_ / "p/second.new", "new second\n");
  const std::string secondMd5 = core_test::command_output("md5sum < " + source_ / "p/second.new").substr(0, 32);
  describe(tarvo, description("tarvo", "1.0",
                              patch("1", shell("echo tarvo >> " + files_ / "shell.out") +
                                             file("first.new", directory, firstMd5))));
  describe(other, description("other", "1.0", patch("1", file("second.new", second, secondMd5))));
  ::testing::internal::CaptureStderr();
  const std::optional<error> failed = thrown_error([&] { manager().installPatches(nullptr, nullptr); });
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ("can't apply patch tarvo-1.0~patch1\nCan't overwrite " + directory + ": Is a directory\n",
            failed->getText());
  EXPECT_EQ("tarvo\n", read_file(files_ / "shell.out"));
  EXPECT_EQ("old second\n", read_file(second));
  EXPECT_EQ("", core_test::command_output("ls " + files_.path() + " | grep update"));
  EXPECT_EQ("", panelCalls());
  const boost::shared_ptr<MUPatch> recorded(new MUPatch("tarvo", "1.0", "1", ""));
  EXPECT_FALSE(MUInstalledDB::instance()->isInstalled(recorded));
}

// A shell item's exit status is logged, never examined: a command that
// fails (an exit status other than 0, or a signal) does not fail its patch.
// The items after it are applied, the shell items count as applied in the
// summary, the patch is recorded and the panel restarted.
TEST_F(Walk, AFailingShellItemDoesNotFailItsPatch) {
  struct Case {
    const char* command;
    const char* status;  // as the level-2 line gives it
  };
  const Case cases[] = {
      {"exit 3", "3"},
      {"kill -9 $$", "137"},
      {"true", "0"},
  };
  const boost::shared_ptr<MUPatch> recorded(new MUPatch("tarvo", "1.0", "1", ""));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    fresh();
    const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "1.0");
    component(tarvo, "base");
    const std::string out = files_ / "shell.out";
    ::unlink(out.c_str());
    describe(tarvo, description("tarvo", "1.0",
                                patch("1", shell("echo before >> " + out) + shell(c.command) +
                                               shell("echo after >> " + out))));
    core_test::LogTail log;
    ::testing::internal::CaptureStderr();
    const std::optional<error> failed =
        thrown_error([&] { EXPECT_TRUE(manager().installPatches(nullptr, nullptr)); });
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(failed.has_value()) << failed->getText();
    EXPECT_EQ("before\nafter\n", read_file(out));
    EXPECT_NE(std::string::npos,
              log.text().find(std::string("Patch command exited with status ") + c.status + "\n"))
        << log.text();
    EXPECT_NE(std::string::npos,
              log.text().find("Patch tarvo-1.0~patch1 installation summary: 3 items applied, 0 items skipped.\n"))
        << log.text();
    EXPECT_TRUE(MUInstalledDB::instance()->isInstalled(recorded));
    EXPECT_EQ("restart\n", panelCalls());
  }
}

// A shell item that the user's cancel stops ends the run as a cancel: the
// items after it are not applied, the patch is not recorded and the panel
// is not restarted.
TEST_F(Walk, ACancelledShellItemEndsTheRun) {
  const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "1.0");
  component(tarvo, "base");
  const std::string started = files_ / "started";
  const std::string out = files_ / "shell.out";
  // The first item marks that it runs and then waits (at most 10 s).
  describe(tarvo, description("tarvo", "1.0",
                              patch("1", shell("touch " + started +
                                               "; i=0; while [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done") +
                                             shell("echo after >> " + out))));
  std::thread canceller([&] {
    for (int i = 0; i < core_test::time_bound(1000) && !core_test::lexists(started); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Progress::requestCancel(2);
  });
  ::testing::internal::CaptureStderr();
  const std::optional<error> failure = thrown_error([&] { manager().installPatches(nullptr, nullptr); });
  ::testing::internal::GetCapturedStderr();
  canceller.join();
  Progress::resetCancel();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ("can't apply patch tarvo-1.0~patch1\nInterrupted by user\n", failure->getText());
  EXPECT_EQ(2, failure->getClass());
  EXPECT_FALSE(core_test::lexists(out));
  const boost::shared_ptr<MUPatch> recorded(new MUPatch("tarvo", "1.0", "1", ""));
  EXPECT_FALSE(MUInstalledDB::instance()->isInstalled(recorded));
  EXPECT_EQ("", panelCalls());
}

// The installation's progress learns of each applied patch under its
// product's release, finished once the patch is.
TEST_F(Walk, AppliedPatchesReachTheProgressOfTheRun) {
  const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "1.0");
  component(tarvo, "base");
  describe(tarvo, description("tarvo", "1.0", patch("1", shell("true"))));
  ProductsProgress progress;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(manager().installPatches(nullptr, nullptr));
  ::testing::internal::GetCapturedStderr();
  const std::map<std::string, ProductsProgress::PackageProgress> packages = progress.packages();
  ASSERT_EQ(1u, packages.count("base patches"));
  EXPECT_EQ(tarvo->release.lock(), packages.at("base patches").release);
  EXPECT_EQ(3, packages.at("base patches").stage);
}

// A package source that answers the installed version of the product's key
// package straight from the "system".
class DirectAnswer : public Source {
 public:
  DirectAnswer(Repository* repository, const std::string& version)
      : Source(repository), version_(version) {}
  void doGetBrief() override {}
  void doGetFull() override {}
  bool answersSystemVersionQuery() const override { return true; }
  std::string getPkgVersionFromSystemDirectly(const std::string& name) const override {
    return name == "tarvo-core" ? version_ : "";
  }

 private:
  std::string version_;
};

// An installer that says whether it works through the container agent.
class AgentInstaller : public Installer {
 public:
  AgentInstaller(Repository* repository, ComponentManager* components, bool agent)
      : Installer(repository, components, nullptr, RunSettings()), agent_(agent) {}
  const cpkgs_t& resolveAll() override { return resolvedList; }
  bool isContainerAgent() const override { return agent_; }

 private:
  bool agent_;
};

// Through the container agent a patch applies only to the product version
// the system holds (as text); other installers never ask.
TEST_F(Walk, TheContainerAgentGuard) {
  struct Case {
    const char* what;
    bool agent;
    std::string installed;
    bool applied;
  };
  const Case cases[] = {
      {"agent, 10.1 installed for a 10.1.0 patch", true, "10.1", false},
      {"agent, 10.1.0 installed", true, "10.1.0", true},
      {"another installer, 10.1 installed", false, "10.1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "10.1.0");
    component(tarvo, "base");
    describe(tarvo, description("tarvo", "10.1.0", patch("1", shell("echo ran >> " + home_ / "shell.out"))));
    Repository repository;
    DirectAnswer answer(&repository, c.installed);
    AgentInstaller installer(&repository, &components_, c.agent);
    core_test::LogTail log;
    ::testing::internal::CaptureStderr();
    manager().installPatches(&installer, &repository);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.applied, core_test::lexists(home_ / "shell.out"));
    const boost::shared_ptr<MUPatch> patch(new MUPatch("tarvo", "10.1.0", "1", ""));
    EXPECT_EQ(c.applied, MUInstalledDB::instance()->isInstalled(patch));
    EXPECT_EQ(c.applied, log.text().find("installation summary") != std::string::npos);
    const std::string skipped =
        "INFO: skip applying patch tarvo-10.1.0~patch1 because currently in system installed "
        "product version 10.1\n";
    EXPECT_EQ(!c.applied, log.text().find(skipped) != std::string::npos) << log.text();
  }
}

// A damaged installed micro-updates file: set aside with a warning, and the
// walk goes on as with no record (the patch is due again).
TEST_F(Walk, ADamagedInstalledFile) {
  const boost::shared_ptr<Build> tarvo = buildOf("tarvo", "1.0");
  component(tarvo, "base");
  describe(tarvo, description("tarvo", "1.0", patch("1", shell("true"))));
  write_file(home_ / "microupdates.xml", "<patches><product></patches>");
  core_test::LogTail log;
  EXPECT_NO_THROW(manager().markComponentsWithMicroUpdates());
  EXPECT_TRUE(manager().needsPatch());
  EXPECT_NE(std::string::npos, log.text().find("Warning: the installed micro-updates file " + home_ / "microupdates.xml" +
                                               " is damaged (Error reading end tag.); it is kept as "))
      << log.text();
  EXPECT_EQ("microupdates.xml.broken-", core_test::command_output("ls " + home_.path()).substr(0, 24));
  EXPECT_NO_THROW(manager_.reset());
}

}  // namespace
