// The wizard's flow in-process over a copy of the script-package source,
// with a scripted dialog factory (each page a real model whose showing
// applies a scripted change and returns its code) and a recording
// configurator. The scripts really run, so this program runs only inside
// the throwaway sandbox.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/build_manager.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "core/md5.h"
#include "core/progress.h"
#include "core/tests/lock_child.h"
#include "core/tests/test_support.h"
#include "driver/tests/options_support.h"
#include "error_reports/error_report_stream.h"
#include "log/log.h"
#include "packages/system_specific_configurator.h"
#include "self_upgrade/self_upgrade.h"
#include "services/factories.h"
#include "services/options.h"
#include "services/settings_file.h"
#include "sources/source_url.h"
#include "textui/dialogs.h"
#include "textui/wizard_flow.h"

namespace {

using textui::Dialog;

// What the run did, in order: pages shown, configurator calls.
std::vector<std::string> events;

// Whether the configurators made from now on fail their restore.
bool restoreFails = false;

// At each restore: whether the settings file and the exported parameter
// file were there.
struct AtRestore {
  bool settings;
  bool exported;
};
std::vector<AtRestore> atRestore;
const char kSettings[] = "/root/.ziradizi/options.ini";
const char kExported[] = "/usr/local/zf/etc/params";

// What the wizard let go of since the last page was shown, in order, with
// what had happened by then.
struct Released {
  std::string what;
  int pagesDeleted;
  bool restored;
  bool settings;
  bool exported;
  std::string log;
};
std::vector<Released> releasedSinceLastPage;

class RecordingConfigurator : public SystemSpecificConfigurator {
 public:
  explicit RecordingConfigurator(int number) : number_(std::to_string(number)) {}
  void doReconfigure() override {}
  InstallerPtr createInstaller(ComponentManager*) override { return {nullptr, nullptr}; }

 protected:
  Package* findPackage(const std::string&) override { return nullptr; }
  void doConfigureSystem() override { events.push_back("configure " + number_); }
  void doRestoreSystem() override {
    events.push_back("restore " + number_);
    LogStream(1) << "recording configurator: restore " << number_ << std::endl;
    atRestore.push_back({std::filesystem::exists(kSettings), std::filesystem::exists(kExported)});
    if (restoreFails) throw error(1, 1, 1, 1) << "the package tool could not be put back";
  }

 private:
  std::string number_;
};

// One scripted answer: the page expected and what it does before it
// returns its code.
struct Step {
  std::string page;
  std::function<int(Dialog&)> act;
};

int next(Dialog&) { return textui::kNext; }
int back(Dialog&) { return textui::kBack; }
int quit(Dialog&) { return textui::kQuit; }

class ScriptedMaker;

template <typename Model>
class Scripted : public Model {
 public:
  template <typename... Args>
  Scripted(ScriptedMaker& maker, const char* name, Args&&... args)
      : Model(std::forward<Args>(args)...), maker_(maker), name_(name) {}
  ~Scripted() override { events.push_back(std::string("delete ") + name_); }
  int show() override;

 private:
  ScriptedMaker& maker_;
  const char* name_;
};

class ScriptedMaker : public textui::DlgMaker {
 public:
  explicit ScriptedMaker(std::vector<Step> script) : script(script.begin(), script.end()) {}

  int play(const std::string& page, Dialog& dialog) {
    events.push_back(page);
    releasedSinceLastPage.clear();
    if (script.empty()) {
      ADD_FAILURE() << "no answer left for " << page;
      return textui::kQuit;
    }
    Step step = script.front();
    script.pop_front();
    EXPECT_EQ(step.page, page);
    return step.act(dialog);
  }

  template <typename Model, typename... Args>
  std::unique_ptr<Dialog> make(const char* name, Args&&... args) {
    ++made[name];
    return std::unique_ptr<Dialog>(new Scripted<Model>(*this, name, std::forward<Args>(args)...));
  }

  std::unique_ptr<Dialog> makeHello() override { return make<textui::DlgHello>("hello"); }
  std::unique_ptr<Dialog> makeSource(const std::string& s, const std::string& t) override {
    return make<textui::DlgSource>("source", s, t);
  }
  std::unique_ptr<Dialog> makeProxy(const Downloader::Proxy& p) override {
    return make<textui::DlgProxy>("proxy", p);
  }
  std::unique_ptr<Dialog> makeReleases(BuildManager* c, Repository* r) override {
    return make<textui::DlgReleases>("releases", c, r);
  }
  std::unique_ptr<Dialog> makeInstTypes(int, ComponentManager* c) override {
    auto page = make<textui::DlgInstTypes>("types", c);
    auto& model = dynamic_cast<textui::DlgInstTypes&>(*page);
    for (const auto& product : c->instTypes.products) {
      model.chosenTypeOf(product.id) = product.types.front().name;
    }
    return page;
  }
  std::unique_ptr<Dialog> makeComponents(ComponentManager* c, BuildManager*) override {
    return make<textui::DlgComponents>("components", c);
  }
  std::unique_ptr<Dialog> makeOptions(ParamManager* p, Repository*) override {
    return make<textui::DlgOptions>("parameters", p);
  }
  std::unique_ptr<Dialog> makePackages(const cpkgs_t& l, Repository* r, bool k) override {
    return make<textui::DlgPackages>("packages", l, r, k);
  }
  std::unique_ptr<Dialog> makeDiskSpace(const std::map<std::string, int>& m) override {
    return make<textui::DlgDiskSpace>("disk space", m);
  }
  std::unique_ptr<Dialog> makeYesNo(const std::string& q) override {
    return make<textui::DlgYesNo>("yes/no", q);
  }
  std::unique_ptr<Dialog> makeStrongYesNo(const std::string& q) override {
    return make<textui::DlgStrongYesNo>("strong yes/no", q);
  }
  std::unique_ptr<Dialog> makeMessage(const std::string& m) override {
    return make<textui::DlgMessage>("message", m);
  }
  std::unique_ptr<Dialog> makePrompt(const std::string& p, const std::string& d) override {
    return make<textui::DlgPrompt>("prompt", p, d);
  }

  std::deque<Step> script;
  std::map<std::string, int> made;
};

template <typename Model>
int Scripted<Model>::show() {
  return maker_.play(name_, *this);
}

// The releases page's change: tarvo 1.0 selected.
int selectTarvo(Dialog& page) {
  dynamic_cast<textui::DlgReleases&>(page).catalogue->selectRelease("tarvo", "TARVO_1_0");
  return textui::kNext;
}

// The parameters page's change: the two settings without a default.
int enterParameters(Dialog& page) {
  ParamManager* params = dynamic_cast<textui::DlgOptions&>(page).params;
  for (const ParamPtr& param : params->params) {
    if (param->id == "admin_email") param->setValue("admin@example.com");
    if (param->id == "admin_password") param->setValue("Secret123");
  }
  return textui::kNext;
}

// Typical for tarvo, every page left with Next (the parameters filled in)
// up to the packages page, which `packages` answers.
std::vector<Step> typicalRoad(const std::function<int(Dialog&)>& packages = next) {
  return {{"hello", next},
          {"source", next},
          {"releases", selectTarvo},
          {"types", next},
          {"disk space", next},
          {"parameters", enterParameters},
          {"packages", packages}};
}

class WizardFlow : public options_test::OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    installComponentSettingsSource();
    ASSERT_EQ(std::system("hostname zz-test && echo '127.0.0.1 zz-test' >>/etc/hosts && "
                          "rm -rf /opt/zf /root/.ziradizi"),
              0);
    std::filesystem::copy(ZIRADIZI_SCRIPT_SOURCE, source_.path(),
                          std::filesystem::copy_options::recursive);
    const std::string gzip = "find '" + source_.path() + "' -name '*.hdr' -exec gzip -n {} +";
    ASSERT_EQ(std::system(gzip.c_str()), 0);
    events.clear();
    atRestore.clear();
    configurators_ = 0;
    driver_maker_ = setConfiguratorMaker([this] {
      return new RecordingConfigurator(++configurators_);
    });
    Progress::resetCancel();
    restoreFails = false;
  }
  void TearDown() override {
    textui::setReleaseObserver(nullptr);
    restoreFails = false;
    setConfiguratorMaker(driver_maker_);
    OptionsTest::TearDown();
  }

  void run(ScriptedMaker& maker, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"zedeviduv_ozozirovi", "--source",
                                     source_.path() + "/products.inf3", "--target",
                                     target_.path(), "--override-os-arch", "i686"};
    args.insert(args.end(), extra.begin(), extra.end());
    buildInstance(args);
    textui::runWizard(maker);
  }

  std::vector<std::string> pages() const {
    std::vector<std::string> shown;
    for (const std::string& e : events) {
      if (e.rfind("configure", 0) != 0 && e.rfind("restore", 0) != 0 && e.rfind("delete", 0) != 0 &&
          e != "restart") {
        shown.push_back(e);
      }
    }
    return shown;
  }
  // The configurator's calls, in order.
  static std::vector<std::string> configuratorCalls() {
    std::vector<std::string> calls;
    for (const std::string& e : events) {
      if (e.rfind("configure", 0) == 0 || e.rfind("restore", 0) == 0) calls.push_back(e);
    }
    return calls;
  }
  int count(const std::string& what) const {
    int n = 0;
    for (const std::string& e : events) n += e.rfind(what, 0) == 0 ? 1 : 0;
    return n;
  }

  core_test::TempDir source_;
  core_test::TempDir target_;
  int configurators_ = 0;
  ConfiguratorMaker driver_maker_;
};

TEST_F(WizardFlow, StraightThroughWithTypical) {
  ScriptedMaker maker(typicalRoad());
  run(maker);
  EXPECT_EQ(pages(), (std::vector<std::string>{"hello", "source", "releases", "types",
                                               "disk space", "parameters", "packages"}));
  EXPECT_EQ(maker.made["releases"], 1);
  EXPECT_EQ(maker.made["types"], 1);
  EXPECT_EQ(maker.made["components"], 1);
  EXPECT_EQ(configurators_, 1);
  EXPECT_EQ(count("configure"), 1);
  EXPECT_EQ(count("restore"), 1);
  // The pages go first at the end, the configuration is put back after them.
  const auto restore = std::find(events.begin(), events.end(), "restore 1");
  ASSERT_NE(restore, events.end());
  EXPECT_EQ(std::count_if(restore, events.end(),
                          [](const std::string& e) { return e.rfind("delete", 0) == 0; }),
            0);
  EXPECT_EQ(std::count_if(events.begin(), restore,
                          [](const std::string& e) { return e.rfind("delete", 0) == 0; }),
            8);
  EXPECT_EQ(core_test::read_file("/opt/zf/installed.log"),
            "zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n");
  EXPECT_TRUE(std::filesystem::exists("/root/.ziradizi/options.ini"));
}

// The load is kept; the installation-types page, left without a Next, is
// built again (see AnUnconfirmedTypesPageIsBuiltAgain).
TEST_F(WizardFlow, BackAndForwardKeepsWhatWasBuilt) {
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"types", back},
                       {"releases", back},
                       {"source", back},
                       {"hello", next},
                       {"source", next},
                       {"releases", next},
                       {"types", quit}});
  run(maker);
  EXPECT_EQ(maker.made["releases"], 1);
  EXPECT_EQ(maker.made["types"], 2);
  EXPECT_EQ(maker.made["hello"], 1);
  EXPECT_EQ(count("configure"), 1);
  EXPECT_EQ(count("restore"), 1);
}

// A new target: the catalogue is read again and the builds loaded again,
// after the first configuration was put back.
TEST_F(WizardFlow, ANewTargetReadsTheCatalogueAgain) {
  core_test::TempDir other;
  const std::string otherTarget = other.path();
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"types", back},
                       {"releases", back},
                       {"source",
                        [otherTarget](Dialog& page) {
                          dynamic_cast<textui::DlgSource&>(page).target = otherTarget;
                          return textui::kNext;
                        }},
                       {"releases", selectTarvo},
                       {"types", quit}});
  run(maker);
  EXPECT_EQ(maker.made["releases"], 2);
  EXPECT_EQ(configurators_, 2);
  EXPECT_EQ(configuratorCalls(),
            (std::vector<std::string>{"configure 1", "restore 1", "configure 2", "restore 2"}));
}

// Back on the releases page: the same release ticked again keeps the load;
// another product loads the builds again, without reading the catalogue,
// after the first configuration was put back.
TEST_F(WizardFlow, OnlyAChangedSelectionLoadsAgain) {
  const auto choose = [](const char* product, const char* release) {
    return [product, release](Dialog& page) {
      BuildManager* catalogue = dynamic_cast<textui::DlgReleases&>(page).catalogue;
      catalogue->unselectProduct("tarvo");
      catalogue->unselectProduct("other");
      catalogue->selectRelease(product, release);
      return textui::kNext;
    };
  };
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"types", back},
                       {"releases", choose("tarvo", "TARVO_1_0")},
                       {"types", back},
                       {"releases", choose("other", "OTHER_1_0")},
                       {"types", quit}});
  run(maker);
  EXPECT_EQ(maker.made["releases"], 1);
  // Each showing after a Back from the unconfirmed page builds it again.
  EXPECT_EQ(maker.made["types"], 3);
  EXPECT_EQ(configurators_, 2);
  EXPECT_EQ(configuratorCalls(), (std::vector<std::string>{"configure 1", "restore 1", "configure 2", "restore 2"}));
}

// A type chosen on the installation-types page counts only once the page is
// left with Next: left with Back, the page is built again over the same load
// and offers the default type (the build description's first); confirmed,
// the page and its choice are kept when the user comes back to it.
TEST_F(WizardFlow, AnUnconfirmedTypesPageIsBuiltAgain) {
  const auto chooseFull = [](int code) {
    return [code](Dialog& page) {
      dynamic_cast<textui::DlgInstTypes&>(page).chosenTypeOf("tarvo") = "Full";
      return code;
    };
  };
  struct Row {
    const char* what;
    int leftWith;
    Step between;  // the page between the two showings of the types page
    std::string shownAgain;
    int made;
  };
  const Row rows[] = {
      {"back", textui::kBack, {"releases", next}, "Typical", 2},
      {"next", textui::kNext, {"disk space", back}, "Full", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    events.clear();
    configurators_ = 0;
    resetProcessWide();
    std::system("rm -rf /opt/zf /root/.ziradizi");
    std::vector<std::pair<std::string, std::string> > shown;
    ScriptedMaker maker({{"hello", next},
                         {"source", next},
                         {"releases", selectTarvo},
                         {"types", chooseFull(row.leftWith)},
                         row.between,
                         {"types", [&shown](Dialog& page) {
                            shown = dynamic_cast<textui::DlgInstTypes&>(page).choices;
                            return textui::kQuit;
                          }}});
    run(maker);
    EXPECT_TRUE(maker.script.empty());
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string> >{{"tarvo", row.shownAgain}}));
    EXPECT_EQ(maker.made["types"], row.made);
    EXPECT_EQ(count("configure"), 1) << "the load is kept";
  }
}

TEST_F(WizardFlow, QuitBeforeAndAfterTheLoad) {
  {
    ScriptedMaker maker({{"hello", next}, {"source", quit}});
    run(maker);
    EXPECT_EQ(count("restore"), 0);
    EXPECT_FALSE(std::filesystem::exists("/root/.ziradizi/options.ini"));
  }
  events.clear();
  resetProcessWide();
  {
    ScriptedMaker maker({{"hello", next}, {"source", next}, {"releases", selectTarvo}, {"types", quit}});
    run(maker);
    EXPECT_EQ(count("restore"), 1);
  }
  events.clear();
  resetProcessWide();
  {
    ScriptedMaker maker({{"hello", next}, {"source", next}, {"releases", selectTarvo}, {"types", quit}});
    run(maker, {"--skip-cleanup"});
    EXPECT_EQ(count("configure"), 1);
    EXPECT_EQ(count("restore"), 0);
  }
}

// Values entered on the parameters page, then back (past the components
// step, which Typical does not show) and quit: the values are saved, and nothing was installed.
TEST_F(WizardFlow, QuitAfterTheParametersKeepsTheirValues) {
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"types", next},
                       {"disk space", next},
                       {"parameters",
                        [](Dialog& page) {
                          enterParameters(page);
                          return textui::kBack;
                        }},
                       // Typical offers no components page: back goes on to the types.
                       {"types", quit}});
  run(maker);
  EXPECT_TRUE(maker.script.empty());
  const std::string settings = core_test::read_file("/root/.ziradizi/options.ini");
  EXPECT_NE(settings.find("admin_email=\"admin@example.com\""), std::string::npos) << settings;
  EXPECT_FALSE(std::filesystem::exists("/opt/zf/installed.log"));
}

// L shows the components page for tarvo; back from the parameters and
// packages pages goes to the components page.
TEST_F(WizardFlow, ComponentsPageOnRequestAndOnTheWayBack) {
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"types",
                        [](Dialog& page) {
                          dynamic_cast<textui::DlgInstTypes&>(page).customize = true;
                          return textui::kNext;
                        }},
                       {"components",
                        [](Dialog& page) {
                          auto& model = dynamic_cast<textui::DlgComponents&>(page);
                          EXPECT_EQ(model.offeredProducts, std::set<std::string>{"tarvo"});
                          return textui::kNext;
                        }},
                       {"disk space", next},
                       {"parameters", back},
                       {"components", next},
                       {"parameters", enterParameters},
                       {"packages", back},
                       {"components", quit}});
  run(maker);
  EXPECT_EQ(maker.made["disk space"], 1);
}

// A failing installation: the error passed on after the configuration was
// put back.
TEST_F(WizardFlow, AFailingInstallationIsReported) {
  const std::string script = source_.path() + "/tarvo/1.0/dist-sh/zf-spam_v1.0_build2_os_Debian_12_i386.sh";
  // The header list is compressed already: the script's new MD5 and size go
  // into the build description only, which the installer checks.
  const std::string oldMd5 = md5_file(script);
  const std::string oldSize = std::to_string(std::filesystem::file_size(script));
  core_test::write_file(script, "#!/bin/sh\nexit 3\n");
  const std::string description = source_.path() + "/tarvo/1.0/debian-i386.build.inf3";
  std::string text = core_test::read_file(description);
  const std::string from = "md5=\"" + oldMd5 + "\" size=\"" + oldSize + "\"";
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(),
               "md5=\"" + md5_file(script) + "\" size=\"" +
                   std::to_string(std::filesystem::file_size(script)) + "\"");
  core_test::write_file(description, text);
  std::system(("cd '" + source_.path() + "/tarvo/1.0/dist-sh' && gunzip tarvo.hdr.gz && "
               "sed -i 's/^M:" + oldMd5 + "$/M:" + md5_file(script) + "/; s/^s:" + oldSize +
               "$/s:" + std::to_string(std::filesystem::file_size(script)) +
               "/' tarvo.hdr && gzip -n tarvo.hdr")
                  .c_str());
  ScriptedMaker maker(typicalRoad());
  // The restore on the way out fails too: it is logged, and the failure of
  // the installation is what leaves.
  restoreFails = true;
  const core_test::LogTail log;
  const auto failure = core_test::thrown_error([&] { run(maker); });
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->getText().find("zf-spam-1.0-2.i386"), std::string::npos) << failure->getText();
  EXPECT_NE(log.text().find("the package tool could not be put back"), std::string::npos) << log.text();
  EXPECT_EQ(count("restore"), 1);
  EXPECT_TRUE(maker.script.empty());
}

// The end of the wizard, after a success, a quit and an error that leaves
// the loop: the pages, the micro-update manager, the installer and the
// guards go first, then the configuration is put back, and only then are
// the parameter values saved and the exported file removed; the source
// manager, the component manager, the catalogue, the file fetcher and the
// repository follow. A failing save is logged, and the error that leaves is
// still the page's.
TEST_F(WizardFlow, TheEndReleasesThePagesThenRestoresThenSaves) {
  const std::vector<std::string> order = {
      "pages",          "micro-update manager", "installer",         "guards",
      "configurator",   "parameters",           "source manager",    "component manager",
      "catalogue",      "file fetcher",         "repository"};
  const core_test::LogTail* log = nullptr;
  textui::setReleaseObserver([&](const char* what) {
    releasedSinceLastPage.push_back({what, count("delete"), count("restore") > 0,
                                     std::filesystem::exists(kSettings),
                                     std::filesystem::exists(kExported), log->text()});
  });
  // The end as recorded, and what had happened at each step of it.
  const auto checkTheEnd = [&](const ScriptedMaker& maker, bool installs, bool saves) {
    std::vector<std::string> names;
    for (const Released& r : releasedSinceLastPage) names.push_back(r.what);
    ASSERT_EQ(names, order);
    const auto at = [&](const char* what) -> const Released& {
      return releasedSinceLastPage[std::find(order.begin(), order.end(), what) - order.begin()];
    };
    int pages = 0;
    for (const auto& made : maker.made) pages += made.second;
    EXPECT_EQ(at("pages").pagesDeleted, pages) << "every page deleted first";
    const char microUpdates[] = "MicroUpdateManager::~MicroUpdateManager entry";
    EXPECT_EQ(at("pages").log.find(microUpdates), std::string::npos);
    EXPECT_NE(at("micro-update manager").log.find(microUpdates), std::string::npos);
    // The installer goes with its progress record.
    const char progress[] = "ProductsProgress::~ProductsProgress()";
    EXPECT_EQ(at("micro-update manager").log.find(progress), std::string::npos);
    EXPECT_NE(at("installer").log.find(progress), std::string::npos);
    EXPECT_FALSE(at("guards").restored);
    EXPECT_TRUE(at("configurator").restored);
    EXPECT_FALSE(at("configurator").settings) << "saved only after the restore";
    EXPECT_EQ(at("configurator").exported, installs) << "exported file removed after the restore";
    EXPECT_EQ(at("parameters").settings, saves);
    EXPECT_FALSE(at("parameters").exported);
  };

  struct Row {
    const char* what;
    std::function<int(Dialog&)> packages;
    bool installs;
  };
  const std::vector<Row> rows = {
      {"success", next, true},
      {"quit", quit, false},
      {"error", [](Dialog&) -> int { throw error(1, 1, 1, 1) << "the page failed"; }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    events.clear();
    atRestore.clear();
    configurators_ = 0;
    resetProcessWide();
    std::system("rm -rf /opt/zf /root/.ziradizi /usr/local/zf/etc/params");
    ScriptedMaker maker(typicalRoad(row.packages));
    const core_test::LogTail tail;
    log = &tail;
    const auto failure = core_test::thrown_error([&] { run(maker); });
    EXPECT_EQ(static_cast<bool>(failure), std::string(row.what) == "error");
    checkTheEnd(maker, row.installs, true);
    EXPECT_EQ(count("restore"), 1);
    const std::string settings = core_test::read_file(kSettings);
    EXPECT_NE(settings.find("admin_email=\"admin@example.com\""), std::string::npos) << settings;
    EXPECT_FALSE(std::filesystem::exists(kExported));
    EXPECT_EQ(std::filesystem::exists("/opt/zf/installed.log"), row.installs);
  }

  // A save that fails on the way out (a file where the settings directory
  // belongs) is logged, the end goes on in its order, and the error that
  // leaves is still the page's.
  events.clear();
  configurators_ = 0;
  resetProcessWide();
  std::system("rm -rf /opt/zf /root/.ziradizi && touch /root/.ziradizi");
  ScriptedMaker maker(typicalRoad(rows.back().packages));
  const core_test::LogTail tail;
  log = &tail;
  const auto failure = core_test::thrown_error([&] { run(maker); });
  std::system("rm -f /root/.ziradizi");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->getText().find("the page failed"), std::string::npos) << failure->getText();
  EXPECT_NE(tail.text().find("ERROR: path /root/.ziradizi exists, but it is not directory"),
            std::string::npos)
      << tail.text();
  checkTheEnd(maker, false, false);
  EXPECT_EQ(count("restore"), 1);
}

// After an installation the package cache's old name in /tmp loses only a
// regular file of root's own there (an older installer's cache); another
// user's file, directory or link stays as it was (the link not followed),
// with a warning line in the log, and the installation ends well. So it
// does, run after run, while that user plants things at the name in a loop.
TEST_F(WizardFlow, OnlyRootsOwnFileGoesFromTheOldPackageCacheName) {
  const std::string cache = "/tmp/ziradizi_system_packages.cache";
  const std::string warning = "Warning: " + cache +
                              " is not a package cache of this installer; it is left as it is.\n";
  core_test::write_file("/tmp/precious", "precious\n");
  // One installation of Typical; what the log said meanwhile.
  const auto install = [&] {
    resetProcessWide();
    std::system("rm -rf /opt/zf /root/.ziradizi");
    ScriptedMaker maker(typicalRoad());
    const core_test::LogTail log;
    const auto failure = core_test::thrown_error([&] { run(maker); });
    EXPECT_FALSE(failure) << failure->getText();
    EXPECT_EQ(core_test::read_file("/opt/zf/installed.log"),
              "zf-base 1.0-2 installed\nzf-webmail 1.0-2 installed\nzf-spam 1.0-2 installed\n");
    return log.text();
  };

  struct Row {
    const char* what;
    const char* plant;  // shell commands; $CACHE is the name
    bool byAnotherUser;
    const char* kept;   // what the name holds after the installation, "" for nothing
  };
  const Row rows[] = {
      {"root's old cache", "echo old >$CACHE", false, ""},
      {"another user's file", "echo theirs >$CACHE", true, "theirs\n"},
      {"another user's directory", "mkdir $CACHE && echo theirs >$CACHE/x", true, "directory"},
      {"another user's link to root's file", "ln -s /tmp/precious $CACHE", true, "link"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::system(("rm -rf " + cache).c_str());
    std::string plant = "CACHE=" + cache + "; " + row.plant;
    if (row.byAnotherUser) plant = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + plant + "'";
    ASSERT_EQ(std::system(plant.c_str()), 0);
    const std::string log = install();
    const std::string kept = row.kept;
    struct stat st;
    if (kept.empty()) {
      EXPECT_FALSE(core_test::lexists(cache));
      EXPECT_EQ(log.find(warning), std::string::npos) << log;
      continue;
    }
    ASSERT_EQ(::lstat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    if (kept == "directory") {
      EXPECT_EQ(core_test::read_file(cache + "/x"), "theirs\n");
    } else if (kept == "link") {
      EXPECT_TRUE(S_ISLNK(st.st_mode));
    } else {
      EXPECT_EQ(core_test::read_file(cache), kept);
    }
    EXPECT_NE(log.find(warning), std::string::npos) << log;
  }

  // The other user's loop: a directory with a file in it, a link, a file,
  // each made and removed by turns.
  std::system(("rm -rf " + cache).c_str());
  core_test::Child planter([&cache](const core_test::Child::Link& link) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return;
    link.say("planting");
    const std::string inside = cache + "/x";
    for (;;) {
      if (::mkdir(cache.c_str(), 0755) == 0) {
        ::close(::open(inside.c_str(), O_WRONLY | O_CREAT, 0644));
        // The directory stands with what it holds for most of the turn.
        for (int look = 0; look < 16; ++look) ::access(inside.c_str(), F_OK);
        ::unlink(inside.c_str());
        ::rmdir(cache.c_str());
      }
      if (::symlink("/tmp/precious", cache.c_str()) == 0) ::unlink(cache.c_str());
      const int fd = ::open(cache.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        ::close(fd);
        ::unlink(cache.c_str());
      }
      ::usleep(20);  // a turn each few tens of microseconds is race enough
    }
  });
  ASSERT_EQ(planter.next(), "planting");
  for (int run = 1; run <= 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " beside the loop");
    install();
  }
  planter.kill(SIGKILL);
  EXPECT_EQ(core_test::read_file("/tmp/precious"), "precious\n");
  // What the loop left, which the later cases would find.
  std::system(("rm -rf " + cache + " /tmp/precious").c_str());
}

// Typical's components installed already (their packages at the build's
// versions or newer), so the release reads installed and the installation
// types are not offered: the components page goes on with Typical's
// up-to-date components selected, the resolution finds nothing to install, and the
// wizard logs so and ends; no later page is made.
TEST_F(WizardFlow, NothingToInstallAfterTheResolution) {
  ASSERT_EQ(std::system("set -e; for p in zf-base:1.0-2 zf-webmail:2.0 zf-spam:1.0-2; do "
                        "n=${p%%:*}; d=/tmp/debs/$n; mkdir -p $d/DEBIAN; "
                        "printf 'Package: %s\\nVersion: %s\\nArchitecture: all\\n' $n ${p#*:} "
                        ">$d/DEBIAN/control; dpkg-deb --root-owner-group --build $d $d.deb >/dev/null; "
                        "dpkg -i $d.deb >/dev/null; done; "
                        "rm -f /tmp/ziradizi_system_packages.cache"),
            0);
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"components", [](Dialog& page) {
                          ComponentManager* components =
                              dynamic_cast<textui::DlgComponents&>(page).components;
                          for (const auto& component : components->components) {
                            const std::string& name = component->name;
                            if (name == "base" || name == "webmail" || name == "spam") {
                              EXPECT_EQ(component->getStatus(), 3u) << name;
                              component->select(true);
                            }
                          }
                          EXPECT_EQ(components->getSelection().size(), 3u);
                          return textui::kNext;
                        }}});
  const core_test::LogTail log;
  run(maker);
  std::system("dpkg --purge zf-base zf-webmail zf-spam >/dev/null 2>&1; "
              "rm -f /tmp/ziradizi_system_packages.cache");
  EXPECT_EQ(pages(), (std::vector<std::string>{"hello", "source", "releases", "components"}));
  EXPECT_NE(log.text().find("You already have the latest version of product(s) and all selected "
                            "components\n installed. Installation will not continue."),
            std::string::npos)
      << log.text();
  EXPECT_EQ(maker.made["disk space"], 0);
  EXPECT_EQ(maker.made["parameters"], 0);
  EXPECT_EQ(maker.made["packages"], 0);
  EXPECT_EQ(count("restore"), 1);
  EXPECT_FALSE(std::filesystem::exists("/opt/zf/installed.log"));
}

// An installation type of stats alone, whose package needs zf-logs, which
// needs zf-graphs (packages of the unselected logs and graphs): the
// resolution names both components in one message, then the disk-space
// page follows.
TEST_F(WizardFlow, ComponentsPulledInByTheResolutionAreNamedOnce) {
  const std::string dist = source_.path() + "/tarvo/1.0/dist-sh";
  ASSERT_EQ(std::system(("cd '" + dist + "' && gunzip tarvo.hdr.gz && "
                         "sed -i 's/^P:zf-stats = /R:zf-logs\\n&/; s/^P:zf-logs = /R:zf-graphs\\n&/' "
                         "tarvo.hdr && grep -c '^R:zf-' tarvo.hdr | grep -qx 2 && gzip -n tarvo.hdr")
                            .c_str()),
            0);
  const std::string description = source_.path() + "/tarvo/1.0/debian-i386.build.inf3";
  std::string text = core_test::read_file(description);
  const std::string types = "<installation_types>";
  ASSERT_NE(text.find(types), std::string::npos);
  text.insert(text.find(types) + types.size(),
              "\n    <type name=\"Stats only\" description=\"Statistics alone\">"
              "<component>stats</component></type>");
  core_test::write_file(description, text);
  std::vector<std::string> messages;
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"types", next},
                       {"message",
                        [&messages](Dialog& page) {
                          messages.push_back(dynamic_cast<textui::DlgMessage&>(page).text);
                          return textui::kNext;
                        }},
                       {"disk space", quit}});
  run(maker);
  EXPECT_TRUE(maker.script.empty());
  EXPECT_EQ(messages, std::vector<std::string>{"The selected components also require the following "
                                               "components, which will be installed as well: "
                                               "graphs, logs"});
}

// A build description that demands a newer installer at a later load: the
// configuration of the first load is put back, the next build fetched into
// the cache, and the restart carries the source, the new target and the
// selection.
TEST_F(WizardFlow, ANewerInstallerDemandedAtTheLoadRestartsWithTheState) {
  core_test::TempDir other;
  const std::string otherTarget = other.path();
  const std::string description = source_.path() + "/tarvo/1.0/debian-i386.build.inf3";
  const std::vector<std::string> args = {"zedeviduv_ozozirovi", "--source",
                                         source_.path() + "/products.inf3", "--target",
                                         target_.path(), "--override-os-arch", "i686"};
  buildInstance(args);
  SelfUpgrade::setStartupArguments(args, nullptr);
  const std::string offered = source_.path() + "/Zedeviduv_Ozozirovi";
  std::filesystem::create_directories(offered);
  std::filesystem::copy_file(ZIRADIZI_NEXT_BUILD, offered + "/" + SelfUpgrade::getCachedBinaryName());
  std::vector<std::string> restartedWith;
  const textui::Restarter previous = textui::setRestarter([&](char** argv) {
    events.push_back("restart");
    for (char** arg = argv; *arg != nullptr; ++arg) restartedWith.push_back(*arg);
  });
  ScriptedMaker maker({{"hello", next},
                       {"source", next},
                       {"releases", selectTarvo},
                       {"types",
                        [&](Dialog&) {
                          // The server now demands the next installer.
                          std::string text = core_test::read_file(description);
                          const std::size_t open = text.find('>', text.find("<build"));
                          text.insert(open + 1, "\n<required_ziradizi version=\"3.10.2\" md5=\"" +
                                                    md5_file(ZIRADIZI_NEXT_BUILD) + "\"/>");
                          core_test::write_file(description, text);
                          return textui::kBack;
                        }},
                       {"releases", back},
                       {"source",
                        [&](Dialog& page) {
                          dynamic_cast<textui::DlgSource&>(page).target = otherTarget;
                          return textui::kNext;
                        }},
                       {"releases", selectTarvo}});
  textui::runWizard(maker);
  textui::setRestarter(previous);
  SelfUpgrade::setStartupArguments({}, nullptr);
  std::vector<std::string> expected = args;
  for (const char* word : {"--source", ""}) expected.push_back(word);
  expected.back() = SourceUrl(source_.path() + "/products.inf3").str();
  for (const std::string& word :
       {std::string("--target"), otherTarget, std::string("--select-release-id"),
        std::string("TARVO_1_0"), std::string("--disable-browser"),
        std::string("--set-user-interaction-mode"), std::string("textUI")}) {
    expected.push_back(word);
  }
  EXPECT_EQ(restartedWith, expected);
  std::vector<std::string> kept;
  for (const std::string& e : events) {
    if (e.rfind("delete", 0) != 0) kept.push_back(e);
  }
  const std::vector<std::string> tail(kept.end() - std::min<std::size_t>(kept.size(), 3), kept.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"restore 1", "releases", "restart"}));
  EXPECT_EQ(count("configure"), 1);
  EXPECT_TRUE(std::filesystem::exists(SelfUpgrade::getCacheDir() + SelfUpgrade::getCachedBinaryName()));
}

// A catalogue that cannot be read: its report in a message, then the source
// page again. A termination request while the catalogue is read is not
// shown that way: the run ends with the interruption.
TEST_F(WizardFlow, CatalogueErrorsGoBackToTheSourcePageButACancelEndsTheRun) {
  const std::string catalogue = source_.path() + "/products.inf3";
  const std::string good = core_test::read_file(catalogue);
  core_test::write_file(catalogue, "<vendors>\n  <vendor>\n");
  std::string shown;
  {
    ScriptedMaker maker({{"hello", next},
                         {"source", next},
                         {"message",
                          [&shown](Dialog& page) {
                            shown = dynamic_cast<textui::DlgMessage&>(page).text;
                            return textui::kNext;
                          }},
                         {"source", quit}});
    run(maker);
    EXPECT_EQ(pages(), (std::vector<std::string>{"hello", "source", "message", "source"}));
    EXPECT_NE(shown.find(catalogue), std::string::npos) << shown;
  }
  events.clear();
  resetProcessWide();
  core_test::write_file(catalogue, good);
  {
    ScriptedMaker maker({{"hello", next},
                         {"source",
                          [](Dialog&) {
                            Progress::requestCancel(2);
                            return textui::kNext;
                          }}});
    const auto failure = core_test::thrown_error([&] { run(maker); });
    ASSERT_TRUE(failure);
    const std::string text = failure->getText();
    const std::string interrupted = "Interrupted by user\n";
    EXPECT_TRUE(text.size() >= interrupted.size() &&
                text.compare(text.size() - interrupted.size(), interrupted.size(), interrupted) == 0)
        << text;
    EXPECT_TRUE(Progress::isCancelled());
    EXPECT_EQ(maker.made["message"], 0);
    EXPECT_EQ(maker.made["releases"], 0);
  }
}

// After a self-upgrade restart: the releases page first, or the load with
// the selection of the arguments.
TEST_F(WizardFlow, ResumedStart) {
  {
    ScriptedMaker maker({{"releases", selectTarvo}, {"types", quit}});
    run(maker, {"--set-user-interaction-mode", "textUI"});
    EXPECT_EQ(pages(), (std::vector<std::string>{"releases", "types"}));
  }
  events.clear();
  resetProcessWide();
  {
    ScriptedMaker maker({{"types", quit}});
    run(maker, {"--set-user-interaction-mode", "textUI", "--select-release-id", "TARVO_1_0"});
    EXPECT_EQ(pages(), (std::vector<std::string>{"types"}));
    EXPECT_EQ(count("configure"), 1);
  }
}

}  // namespace
