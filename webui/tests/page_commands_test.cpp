// The commands of the releases, components and parameters pages through the
// real command loop in the test process, over the script-package fixture
// source on a Debian i686 system with nothing installed: the releases, the
// product selection, the component tree and selection, the parameters, the
// preferences, and the configurator restored before each drop.

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "components/param_manager.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "core/xml_guard.h"
#include "error_reports/error_report.h"
#include "loader/source_manager.h"
#include "loader/source_tarvo.h"
#include "log/log.h"
#include "packages/system_specific_configurator.h"
#include "services/factories.h"
#include "services/options.h"
#include "services/settings_file.h"
#include "sources/downloader.h"
#include "webui/tests/backend_harness.h"

#ifndef ZIRADIZI_WEBUI_GOLDEN
#error "ZIRADIZI_WEBUI_GOLDEN must name webui/tests/golden"
#endif

namespace {

const std::string kScriptSource = ZIRADIZI_SCRIPT_SOURCE;

// A parsed answer document.
class Answer {
 public:
  explicit Answer(const std::string& text) : text(text) {
    EXPECT_TRUE(tinybind::guardedParse(document_, text).ok()) << text;
    root_ = document_.RootElement();
    if (root_ == nullptr) root_ = &empty_;
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  const TiXmlElement& root() const { return *root_; }
  std::string status() const { return attribute(root(), "status"); }
  std::string message() const { return attribute(root(), "error_message"); }
  std::string errorClass() const { return attribute(root(), "error_class"); }
  // The first element of that name below the root (depth first), or null.
  const TiXmlElement* find(const std::string& name) const { return findBelow(root(), name); }
  // The attribute, "" when absent.
  static std::string attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value == nullptr ? std::string() : value;
  }

  const std::string text;

 private:
  static const TiXmlElement* findBelow(const TiXmlElement& element, const std::string& name) {
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      if (child->ValueStr() == name) return child;
      if (const TiXmlElement* found = findBelow(*child, name)) return found;
    }
    return nullptr;
  }

  TiXmlDocument document_;
  TiXmlElement empty_{"none"};
  TiXmlElement* root_;
};

std::string golden(const std::string& name) {
  return core_test::read_file(std::string(ZIRADIZI_WEBUI_GOLDEN) + "/" + name);
}

// ZIRADIZI_WRITE_GOLDEN=1 writes the golden anew (and fails).
void expectGolden(const std::string& name, const std::string& text) {
  const char* write = std::getenv("ZIRADIZI_WRITE_GOLDEN");
  if (write != nullptr && std::string(write) == "1") {
    core_test::write_file(std::string(ZIRADIZI_WEBUI_GOLDEN) + "/" + name, text);
    ADD_FAILURE() << "wrote " << name;
    return;
  }
  EXPECT_EQ(text, golden(name)) << name;
}

const char kTarvo[] = "<product id=\"tarvo\" release_id=\"TARVO_1_0\" ";

std::string products(const std::string& inner, const std::string& attributes = "") {
  return "<products" + (attributes.empty() ? "" : " " + attributes) + ">" + inner + "</products>";
}

std::string selection(const std::string& type, bool customize = false) {
  return products(std::string(kTarvo) + "installation_type=\"" + type + "\" customize=\"" +
                  (customize ? "true" : "false") + "\"/>");
}

std::string componentChoice(const std::vector<std::string>& names) {
  std::string inner;
  for (const std::string& name : names) inner += "<component id=\"" + name + "\"/>";
  return products("<product id=\"tarvo\"><components>" + inner + "</components></product>");
}

// The `selected` of the component with that id in a components answer.
std::string selectedOf(const Answer& answer, const std::string& id) {
  std::vector<const TiXmlElement*> pending = {&answer.root()};
  while (!pending.empty()) {
    const TiXmlElement* element = pending.back();
    pending.pop_back();
    if (element->ValueStr() == "component" && Answer::attribute(*element, "id") == id) {
      return Answer::attribute(*element, "selected");
    }
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      pending.push_back(child);
    }
  }
  return "(absent)";
}

// The back end over the script-package source on a Debian i686 system
// with nothing installed; the feedback consent and the component settings
// are the test's, and so is every configurator (none by default).
class PageCommandsTest : public backend_test::BackendHarness {
 protected:
  void SetUp() override {
    BackendHarness::SetUp();
    error_report_testing::setConsentDirectory(consent_.path());
    previousMaker_ = setConfiguratorMaker([] { return nullptr; });
    source_ = kScriptSource + "/products.inf3";
  }
  void TearDown() override {
    BackendHarness::TearDown();
    setConfiguratorMaker(previousMaker_);
    error_report_testing::setConsentDirectory("");
  }

  // Starts the back end (options built with `args`, on i686 unless
  // `x86_64`), its parameters saved in the test's home.
  void startPages(std::vector<std::string> args = {}, bool x86_64 = false) {
    if (!x86_64) args.insert(args.begin(), {"--override-os-arch", "i686"});
    buildOptions(args);
    installComponentSettingsSource();
    start();
    ASSERT_FALSE(HasFatalFailure());
    probe([this](WebBackend& backend) { backend.state().settingsHome = home(); });
  }

  std::string ask(const std::string& command, const std::string& attributes = "",
                  const std::string& children = "") {
    return exchange("<request><command value=\"" + command + "\"" +
                    (attributes.empty() ? "" : " " + attributes) + "/>" + children + "</request>");
  }
  std::string currentPage() {
    const Answer answer(ask("get_current_page"));
    const TiXmlElement* page = answer.find("page");
    return page == nullptr ? "" : Answer::attribute(*page, "id");
  }
  void stop() {
    exchange(request("exit"));
    EXPECT_EQ(finish(), nullptr);
  }
  const std::string& targetPath() const { return target_.path(); }

  core_test::LogTail log;

 private:
  core_test::TempDir consent_;
  ConfiguratorMaker previousMaker_;
};

TEST_F(PageCommandsTest, ReleasesAnswerAndTheSessionId) {
  startPages();
  expectGolden("releases_script_source.xml", ask("get_releases_list", "session_id=\"s1\""));
  stop();
  EXPECT_EQ(backend_->state().sessionId, "s1");
}

TEST_F(PageCommandsTest, ProductSelections) {
  startPages();
  EXPECT_EQ(currentPage(), "releases");

  // Two products that may not go together: the releases with the warning,
  // and no release selected afterwards.
  const Answer incompatible(
      ask("product_selection", "",
          products(std::string(kTarvo) + "/><product id=\"other\" release_id=\"OTHER_1_0\"/>")));
  EXPECT_EQ(incompatible.status(), "warning");
  const TiXmlElement* warning = incompatible.find("warning");
  ASSERT_NE(warning, nullptr) << incompatible.text;
  EXPECT_EQ(warning->GetText(),
            core_test::catalogue("err_incompatible_products", "Other", "Tarvo"));
  EXPECT_NE(incompatible.find("products"), nullptr);
  EXPECT_EQ(Answer(ask("get_releases_list")).text.find("selected="), std::string::npos);

  // An unknown release: answered, and the entries before it stay selected.
  const Answer unknown(
      ask("product_selection", "",
          products(std::string(kTarvo) + "/><product id=\"other\" release_id=\"9.9\"/>")));
  EXPECT_EQ(unknown.status(), "error");
  EXPECT_EQ(unknown.message(), "There is no release with ID 9.9 in other\n");
  EXPECT_EQ(unknown.errorClass(), "user");
  const Answer after(ask("get_releases_list"));
  const TiXmlElement* release = after.find("release");
  ASSERT_NE(release, nullptr) << after.text;
  EXPECT_EQ(Answer::attribute(*release, "id"), "TARVO_1_0");
  EXPECT_EQ(Answer::attribute(*release, "selected"), "true");

  // A preset without customising goes on to the parameters; "Custom" stops
  // at the components.
  EXPECT_EQ(Answer(ask("product_selection", "", selection("Typical"))).status(), "ok");
  EXPECT_EQ(currentPage(), "params");
  EXPECT_EQ(Answer(ask("product_selection", "", selection("Custom"))).status(), "ok");
  EXPECT_EQ(currentPage(), "components");
  EXPECT_EQ(Answer(ask("product_selection", "", selection("Typical", true))).status(), "ok");
  EXPECT_EQ(currentPage(), "components");

  // The consent is recorded even when a later product is refused.
  const Answer consent(ask(
      "product_selection", "",
      products(std::string(kTarvo) + "customize=\"Yes\"/>", "customer_feedback_enabled=\"true\"")));
  EXPECT_EQ(consent.status(), "error");
  EXPECT_EQ(consent.errorClass(), "user");
  EXPECT_EQ(consent.message().rfind("There is incorrect boolean attribute 'customize'", 0), 0u)
      << consent.message();
  EXPECT_EQ(
      Answer(ask("get_releases_list")).find("products")->Attribute("customer_feedback_required"),
      nullptr);
}

TEST_F(PageCommandsTest, ComponentsAndParameters) {
  startPages();
  EXPECT_EQ(Answer(ask("get_components_list")).message(), "releases not selected yet\n");
  const Answer early(ask("component_selection", "", componentChoice({"stats"})));
  EXPECT_EQ(early.status(), "bad_page");
  EXPECT_EQ(early.text.find("<page id=\"releases\" />") != std::string::npos, true) << early.text;

  ASSERT_EQ(Answer(ask("product_selection", "", selection("Custom"))).status(), "ok");
  expectGolden("components_custom.xml", ask("get_components_list"));

  // A selection that leaves out what it needs is warned about once.
  const Answer warned(ask("component_selection", "", componentChoice({"base", "stats"})));
  EXPECT_EQ(warned.status(), "warning");
  const TiXmlElement* needs = warned.find("dependencies_info");
  ASSERT_NE(needs, nullptr) << warned.text;
  const TiXmlElement* stats = needs->FirstChildElement("component");
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(Answer::attribute(*stats, "id"), "stats");
  ASSERT_NE(stats->FirstChildElement("requires"), nullptr);
  EXPECT_EQ(Answer::attribute(*stats->FirstChildElement("requires"), "id"), "logs");
  EXPECT_EQ(stats->FirstChildElement("requires")->NextSiblingElement(), nullptr);
  EXPECT_EQ(stats->NextSiblingElement(), nullptr);
  // The tree of the warning already holds what the selection needs, in turn too.
  for (const char* id : {"logs", "graphs"}) EXPECT_EQ(selectedOf(warned, id), "true") << id;
  EXPECT_EQ(selectedOf(warned, "webmail"), "false");
  EXPECT_EQ(currentPage(), "components");

  // Another selection is warned about again.
  EXPECT_EQ(Answer(ask("component_selection", "", componentChoice({"base", "logs"}))).status(),
            "warning");
  EXPECT_EQ(Answer(ask("component_selection", "", componentChoice({"base", "stats"}))).status(),
            "warning");
  // The same one again is carried out, with what it needs in turn.
  EXPECT_EQ(Answer(ask("component_selection", "", componentChoice({"base", "stats"}))).status(),
            "ok");
  EXPECT_EQ(currentPage(), "params");
  const Answer tree(ask("get_components_list"));
  EXPECT_EQ(selectedOf(tree, "stats"), "true");
  EXPECT_EQ(selectedOf(tree, "logs"), "true");
  EXPECT_EQ(selectedOf(tree, "graphs"), "true");
  EXPECT_EQ(selectedOf(tree, "webmail"), "false");

  expectGolden("params_custom.xml", ask("get_components_settings"));

  // A rejected value answers the parameters again; no job starts.
  const Answer rejected(
      ask("set_component_params", "",
          products("<product id=\"tarvo\"><settings><setting id=\"admin_email\" value=\"x\"/>"
                   "</settings></product>")));
  EXPECT_EQ(rejected.status(), "bad_values");
  EXPECT_NE(rejected.text.find("<setting id=\"admin_email\" type=\"email\" value=\"x\">"),
            std::string::npos)
      << rejected.text;
  EXPECT_NE(rejected.find("error"), nullptr);
  EXPECT_EQ(currentPage(), "params");

  // Secrets: an empty value with none stored is refused by the parameter,
  // or stored empty where the type takes it, which is no value to keep (no
  // value_set); once one is stored, an empty value keeps it. (The e-mail
  // stays wrong, so that no installation starts.)
  const auto secrets = [&](const std::string& password, const std::string& key) {
    return Answer(ask("set_component_params", "",
                      products("<product id=\"tarvo\"><settings>"
                               "<setting id=\"admin_email\" value=\"x\"/>"
                               "<setting id=\"admin_password\" value=\"" +
                               password + "\"/><setting id=\"api_key\" value=\"" + key +
                               "\"/></settings></product>")));
  };
  // The `setting` of that id: its value_set and whether it has an error.
  const auto settingState = [](const Answer& answer, const std::string& id) {
    return backend_test::settingState(answer.text, id);
  };
  const Answer none(secrets("", ""));
  EXPECT_EQ(settingState(none, "admin_password"), "|false|error");
  EXPECT_EQ(settingState(none, "api_key"), "|false|");
  const Answer stored(secrets("Secret-123", "Zk3yQ"));
  EXPECT_EQ(settingState(stored, "admin_password"), "|true|");
  EXPECT_EQ(settingState(stored, "api_key"), "|true|");
  const Answer kept(secrets("", ""));
  EXPECT_EQ(settingState(kept, "admin_password"), "|true|");
  EXPECT_EQ(settingState(kept, "api_key"), "|true|");
  const auto storedValue = [this](const std::string& id) {
    std::string stored = "(absent)";
    probe([&stored, &id](WebBackend& backend) {
      for (const ParamPtr& param : backend.state().params->params) {
        if (param->id == id) stored = param->value;
        const auto* branching = dynamic_cast<const SubParams*>(param.get());
        if (branching == nullptr) continue;
        for (const auto& branch : branching->getBranches()) {
          for (const ParamPtr& nested : branch.second) {
            if (nested->id == id) stored = nested->Param::isSet() ? nested->value : "(unset)";
          }
        }
      }
    });
    return stored;
  };
  EXPECT_EQ(storedValue("api_key"), "Zk3yQ");
  EXPECT_EQ(kept.text.find("Secret-123"), std::string::npos);
  EXPECT_EQ(kept.text.find("Zk3yQ"), std::string::npos);

  // The page sends a cleared check box as an empty value: the boolean is
  // switched off. An empty value of another type is still refused.
  const Answer cleared(
      ask("set_component_params", "",
          products("<product id=\"tarvo\"><settings><setting id=\"webroot\" value=\"\"/>"
                   "<setting id=\"use_ssl\" value=\"\"/></settings></product>")));
  EXPECT_EQ(cleared.status(), "bad_values");
  EXPECT_EQ(settingState(cleared, "use_ssl"), "false||");
  EXPECT_EQ(settingState(cleared, "webroot"), "||error");
  EXPECT_EQ(storedValue("use_ssl"), "false");
  // The box's "true" settings are still in the answer, with their default,
  // so that the page asks them when the box is ticked again.
  EXPECT_EQ(settingState(cleared, "cert_dir"), "/etc/ssl/zf||");

  // Every other value right and the box ticked again, but without its
  // setting: the setting is refused with its default to confirm, and no
  // installation starts.
  const auto allRight = [&](const std::string& ssl) {
    return Answer(ask("set_component_params", "",
                      products("<product id=\"tarvo\"><settings>"
                               "<setting id=\"webroot\" value=\"/var/www/vhosts\"/>"
                               "<setting id=\"admin_email\" value=\"admin@web.test\"/>"
                               "<setting id=\"admin_password\" value=\"\"/>"
                               "<setting id=\"api_key\" value=\"\"/>" +
                               ssl + "</settings></product>")));
  };
  const Answer unanswered(allRight("<setting id=\"use_ssl\" value=\"true\"/>"));
  EXPECT_EQ(unanswered.status(), "bad_values") << unanswered.text;
  EXPECT_EQ(settingState(unanswered, "use_ssl"), "true||");
  EXPECT_EQ(settingState(unanswered, "cert_dir"), "/etc/ssl/zf||error");
  EXPECT_EQ(settingState(unanswered, "webroot"), "/var/www/vhosts||");
  EXPECT_EQ(storedValue("cert_dir"), "(unset)");
  EXPECT_EQ(currentPage(), "params");
  probe([](WebBackend& backend) { EXPECT_FALSE(backend.state().installationJob); });
  stop();
  EXPECT_FALSE(backend_->state().installationJob);
}

// A component that would install a kernel is taken like any other, with or
// without "--allow-kernel-install" (the command line's rule): the
// installation type that takes the kernel module goes on to the
// parameters, and so does a components page selection that holds it.
TEST_F(PageCommandsTest, AKernelComponentIsTakenLikeAnyOther) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--allow-kernel-install"}}) {
    SCOPED_TRACE(args.empty() ? "without the option" : args.front());
    Options::resetInstance();
    startPages(args);
    const Answer full(ask("product_selection", "", selection("Full")));
    EXPECT_EQ(full.status(), "ok") << full.text;
    EXPECT_EQ(currentPage(), "params");

    EXPECT_EQ(Answer(ask("product_selection", "", selection("Full", true))).status(), "ok");
    EXPECT_EQ(currentPage(), "components");
    const Answer chosen(ask("component_selection", "", componentChoice({"base", "kmod"})));
    EXPECT_EQ(chosen.status(), "ok") << chosen.text;
    EXPECT_EQ(currentPage(), "params");
    EXPECT_EQ(selectedOf(Answer(ask("get_components_list")), "kmod"), "true");
    stop();
  }
}

// An installation type taken without the components page switches the
// package sources of the lazy addon "tarvo-backup" on exactly when it takes
// the addon's component, as a components page selection does: without
// them the job finds no package for "backup".
TEST_F(PageCommandsTest, AnInstallationTypeSwitchesTheLazyAddonsSources) {
  startPages();
  // The build descriptions whose build directory is a package source.
  const auto buildSources = [this] {
    std::vector<std::string> configs;
    probe([&configs](WebBackend& backend) {
      for (const auto& source : backend.state().sources->sources) {
        const auto* dist = dynamic_cast<const SourceDistTarvo*>(source.get());
        if (dist == nullptr) continue;
        const boost::shared_ptr<Build> build = dist->getBuild().lock();
        configs.push_back(build ? build->config : "(gone)");
      }
    });
    return configs;
  };
  const std::string release = "tarvo/1.0/debian-i386.build.inf3";
  const std::string addon = "addons/tarvo-backup/1.0/debian-i386.build.inf3";
  struct Row {
    const char* type;
    std::vector<std::string> sources;
  };
  for (const Row& row : {Row{"Typical", {release}}, Row{"Full", {release, addon}}}) {
    SCOPED_TRACE(row.type);
    const Answer chosen(ask("product_selection", "", selection(row.type)));
    EXPECT_EQ(chosen.status(), "ok") << chosen.text;
    EXPECT_EQ(currentPage(), "params");
    EXPECT_EQ(buildSources(), row.sources);
  }
  stop();
}

// A selection that names the other member of a radio group whose selected
// member is required is carried out: the named member becomes the group's
// choice, and the required one is left out.
TEST_F(PageCommandsTest, ASelectionReplacesARequiredAlternative) {
  startPages();
  ASSERT_EQ(Answer(ask("product_selection", "", selection("Custom"))).status(), "ok");
  probe([](WebBackend& backend) {
    for (const auto& component : backend.state().components->components) {
      if (component->name == "dblite") component->setRequired();
    }
  });
  const Answer chosen(ask("component_selection", "", componentChoice({"base", "dbfull"})));
  EXPECT_EQ(chosen.status(), "ok") << chosen.text;
  const Answer tree(ask("get_components_list"));
  EXPECT_EQ(selectedOf(tree, "dbfull"), "true");
  EXPECT_EQ(selectedOf(tree, "dblite"), "false");
  stop();
}

// A preset without customising leaves its product's components out of the
// tree, but not its groups.
TEST_F(PageCommandsTest, PresetProductsComponentsAreLeftOut) {
  startPages();
  ASSERT_EQ(Answer(ask("product_selection", "", selection("Typical"))).status(), "ok");
  const Answer tree(ask("get_components_list"));
  EXPECT_EQ(tree.find("component"), nullptr) << tree.text;
  const TiXmlElement* db = tree.find("alternative_components");
  ASSERT_NE(db, nullptr) << tree.text;
  EXPECT_EQ(Answer::attribute(*db, "name"), "db");
  EXPECT_EQ(db->FirstChildElement(), nullptr);
}

// Releases that would rather go with another version of a product: the
// releases are answered with the advice, the builds are loaded, and no
// preset is applied.
TEST_F(PageCommandsTest, BestWithAdviceComesWithTheReleases) {
  const std::string copy = home() + "/update-source";
  ASSERT_EQ(std::system(("cp -r " + std::string(ZIRADIZI_FIXTURE_SOURCE) + " " + copy).c_str()), 0);
  const std::string older = copy + "/pagecrafter/10.0.0";
  ASSERT_EQ(std::system(("mkdir -p " + older +
                         " && sed 's/10\\.1\\.0/10.0.0/g; s/PC_10_1_0/PC_10_0_0/' " + copy +
                         "/pagecrafter/10.1.0/debian-12-x86_64.build.inf3 >" + older +
                         "/debian-12-x86_64.build.inf3")
                            .c_str()),
            0);
  source_ = copy + "/products.inf3";
  startPages({}, true);
  const Answer advised(ask(
      "product_selection", "",
      products(
          "<product id=\"tarvo\" release_id=\"TARVO_9_5_4\" installation_type=\"Custom\"/>"
          "<product id=\"pagecrafter\" release_id=\"PC_10_0_0\" installation_type=\"Custom\"/>")));
  EXPECT_EQ(advised.status(), "warning");
  const TiXmlElement* advice = advised.find("bestwith_info");
  ASSERT_NE(advice, nullptr) << advised.text;
  const TiXmlElement* product = advice->FirstChildElement("product");
  ASSERT_NE(product, nullptr) << advised.text;
  EXPECT_EQ(Answer::attribute(*product, "id"), "tarvo");
  EXPECT_EQ(Answer::attribute(*product, "version"), "9.5.4");
  const TiXmlElement* better = product->FirstChildElement("bestwith");
  ASSERT_NE(better, nullptr) << advised.text;
  EXPECT_EQ(Answer::attribute(*better, "id"), "pagecrafter");
  EXPECT_EQ(Answer::attribute(*better, "version"), "10.1.0");
  EXPECT_EQ(Answer::attribute(*better, "instead_of"), "10.0.0");
  EXPECT_NE(advised.find("products"), nullptr) << advised.text;

  EXPECT_EQ(currentPage(), "releases");
  const Answer tree(ask("get_components_list"));
  EXPECT_EQ(tree.status(), "ok") << tree.text;
  std::vector<std::string> loaded;
  for (const TiXmlElement* e = tree.find("products")->FirstChildElement("product"); e != nullptr;
       e = e->NextSiblingElement("product")) {
    loaded.push_back(Answer::attribute(*e, "id"));
  }
  // The two "base" components are one: the tree shows the first product's.
  EXPECT_EQ(loaded, (std::vector<std::string>{"tarvo"}));
}

TEST_F(PageCommandsTest, Preferences) {
  startPages();
  const std::string source = kScriptSource + "/products.inf3";
  EXPECT_EQ(ask("get_preferences"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><ziradizi "
            "status=\"ok\"><preferences><source type=\"local\"><source path=\"" +
                source + "\" /><target path=\"" + targetPath() +
                "\" /></source><proxy use=\"false\" /></preferences></ziradizi>");

  struct Case {
    const char* what;
    std::string preferences;
    std::string status;
    std::string text;  // part of the answer
  };
  const std::string target = "<target path=\"" + targetPath() + "\"/>";
  const Case cases[] = {
      {"an unknown source type", "<source type=\"ftp\">" + target + "</source>", "bad_values",
       "<error>Invalid source type: ftp</error>"},
      {"no type", "<source>" + target + "</source>", "bad_values",
       "<error>Attribute &apos;type&apos; is empty</error>"},
      {"no target", "<source type=\"local\"><source path=\"" + source + "\"/></source>",
       "bad_values",
       "<error>XML error: There is no child element &apos;target&apos; in tag "
       "&apos;source&apos;</error>"},
      {"a port that is not a number", "<proxy use=\"true\" host=\"p.test\" port=\"x\"/>", "error",
       "error_message=\"Invalid number format.&#x0A;\" error_class=\"e_class broken\""},
      {"the same source and target",
       "<source type=\"local\"><source path=\"" + source + "\"/>" + target + "</source>", "ok", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer answer(
        ask("set_preferences", "", "<preferences>" + c.preferences + "</preferences>"));
    EXPECT_EQ(answer.status(), c.status);
    EXPECT_NE(answer.text.find(c.text), std::string::npos) << answer.text;
  }
  EXPECT_EQ(Answer(ask("set_preferences")).errorClass(), "user");
  stop();
  // The catalogue was read once: the unchanged source dropped nothing.
  const std::string text = log.text();
  const std::string reading = "DEBUG: web_ui: create FileFetcher, source=";
  EXPECT_EQ(text.find(reading), text.rfind(reading)) << text;
}

TEST_F(PageCommandsTest, AProxySetLaterIsReported) {
  const Downloader::Proxy before = Downloader::proxy;
  core_test::ScopedEnv ftp("FTP_PROXY");
  core_test::ScopedEnv http("HTTP_PROXY");
  core_test::ScopedEnv auth("HTTP_PROXY_AUTH");
  startPages();
  const std::string proxy = "<proxy use=\"true\" host=\"p.test\" port=\"3128\">";
  EXPECT_EQ(Answer(ask("set_preferences", "",
                       "<preferences>" + proxy +
                           "<auth use=\"true\" user=\"u\" password=\"pw\"/></proxy>"
                           "</preferences>"))
                .status(),
            "ok");
  const std::string reported = ask("get_preferences");
  EXPECT_NE(reported.find(proxy + "<auth user=\"u\" password_set=\"true\" /></proxy>"),
            std::string::npos)
      << reported;
  EXPECT_EQ(reported.find("pw"), std::string::npos);
  // The same user without a password keeps the one stored.
  EXPECT_EQ(Answer(ask("set_preferences", "",
                       "<preferences>" + proxy +
                           "<auth use=\"true\" user=\"u\" password=\"\"/></proxy>"
                           "</preferences>"))
                .status(),
            "ok");
  EXPECT_EQ(Downloader::proxy.password, "pw");
  stop();
  Downloader::proxy = before;
}

// The additional sources of a product selection keep their files under the
// target directory in use, which set_preferences may have replaced.
TEST_F(PageCommandsTest, AdditionalSourcesUseTheTargetOfThePreferences) {
  const std::string extra = home() + "/extra";
  ASSERT_EQ(std::system(("mkdir -p " + extra + "/repodata").c_str()), 0);
  core_test::write_file(extra + "/repodata/repomd.xml",
                        "<repomd xmlns=\"http://linux.duke.edu/metadata/repo\"/>");
  startPages({"--add-source", "repodata,1," + extra + "/"});
  const std::string target = home() + "/chosen-target";
  ASSERT_EQ(Answer(ask("set_preferences", "",
                       "<preferences><source type=\"local\"><source path=\"" + kScriptSource +
                           "/products.inf3\"/><target path=\"" + target +
                           "\"/></source></preferences>"))
                .status(),
            "ok");
  ask("product_selection", "", selection("Custom"));
  const std::string text = log.text();
  EXPECT_NE(text.find(", target_dir=" + target + "/"), std::string::npos) << text;
  EXPECT_EQ(text.find(", target_dir=" + targetPath()), std::string::npos) << text;
  stop();
}

// ---- The configurator held across the commands.

class Journal {
 public:
  void add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class RecordingConfigurator : public SystemSpecificConfigurator {
 public:
  RecordingConfigurator(Journal& journal, int number)
      : journal_(journal), name_("c" + std::to_string(number)) {}
  ~RecordingConfigurator() override { journal_.add(name_ + " deleted"); }
  void doReconfigure() override {}
  InstallerPtr createInstaller(ComponentManager*) override { return {nullptr, nullptr}; }

 protected:
  Package* findPackage(const std::string&) override { return nullptr; }
  void doConfigureSystem() override { journal_.add(name_ + " configure"); }
  void doRestoreSystem() override { journal_.add(name_ + " restore"); }

 private:
  Journal& journal_;
  std::string name_;
};

class ConfiguratorRestoreTest : public PageCommandsTest,
                                public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PageCommandsTest::SetUp();
    setConfiguratorMaker([this] { return new RecordingConfigurator(journal, ++made); });
  }

  Journal journal;
  int made = 0;
};

TEST_P(ConfiguratorRestoreTest, EachConfiguratorIsRestoredBeforeItIsDropped) {
  const bool skipCleanup = GetParam();
  startPages(skipCleanup ? std::vector<std::string>{"--skip-cleanup"} : std::vector<std::string>{});
  const std::string other =
      products("<product id=\"other\" release_id=\"OTHER_1_0\" installation_type=\"Custom\"/>");
  ASSERT_EQ(Answer(ask("product_selection", "", selection("Custom"))).status(), "ok");
  ASSERT_EQ(Answer(ask("clear")).status(), "ok");
  ASSERT_EQ(Answer(ask("product_selection", "", selection("Custom"))).status(), "ok");
  ASSERT_EQ(Answer(ask("product_selection", "", other)).status(), "ok");
  const std::string copy = home() + "/source";
  ASSERT_EQ(std::system(("cp -r " + kScriptSource + " " + copy).c_str()), 0);
  ASSERT_EQ(Answer(ask("set_preferences", "",
                       "<preferences><source type=\"local\"><source path=\"" + copy +
                           "/products.inf3\"/><target path=\"" + targetPath() +
                           "\"/></source></preferences>"))
                .status(),
            "ok");
  ASSERT_EQ(Answer(ask("product_selection", "", selection("Custom"))).status(), "ok");
  stop();

  std::vector<std::string> expected;
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "c" + std::to_string(i);
    expected.push_back(name + " configure");
    if (!skipCleanup) expected.push_back(name + " restore");
    expected.push_back(name + " deleted");
  }
  EXPECT_EQ(journal.lines(), expected);
}

// ---- Failures of the build load.

// A configurator whose configure runs `configure`.
class ScriptedConfigurator : public SystemSpecificConfigurator {
 public:
  explicit ScriptedConfigurator(std::function<void()> configure)
      : configure_(std::move(configure)) {}
  void doReconfigure() override {}
  InstallerPtr createInstaller(ComponentManager*) override { return {nullptr, nullptr}; }

 protected:
  Package* findPackage(const std::string&) override { return nullptr; }
  void doConfigureSystem() override { configure_(); }
  void doRestoreSystem() override {}

 private:
  std::function<void()> configure_;
};

// The error-report tool of these cases keeps the report it is given.
class BuildLoadFailureTest : public PageCommandsTest {
 protected:
  void SetUp() override {
    PageCommandsTest::SetUp();
    error_report_testing::setToolImage(
        "#!/bin/sh\n[ \"$1\" = install ] || exit 2\ncat >\"$REPORT_OUT.part\" && mv "
        "\"$REPORT_OUT.part\" \"$REPORT_OUT\"\n");
    error_report_testing::setConsentDirectory(reports_.path());
    core_test::write_file(reports_ / "feedback-enabled", "");
  }
  void TearDown() override {
    PageCommandsTest::TearDown();
    error_report_testing::setToolImage("");
    Progress::resetCancel();
    takeErrorReportText();
  }

  // Whether the tool got a report within `limit`.
  bool reportSent(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + core_test::time_bound(limit);
    while (std::chrono::steady_clock::now() < end && !core_test::lexists(reportPath())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return core_test::lexists(reportPath());
  }
  std::string reportPath() const { return reports_ / "report.txt"; }

  core_test::TempDir reports_;
  core_test::ScopedEnv reportOut_{"REPORT_OUT", reports_ / "report.txt"};
};

// Each failure of the load is answered and recorded (the next product
// selection answers the recorded text); an error report goes out for a
// failure of the load's own work, unless the run was cancelled, and not
// for a release whose build cannot be loaded.
TEST_F(BuildLoadFailureTest, FailuresAreAnsweredRecordedAndReportedAsTheirKindSays) {
  struct Row {
    const char* what;
    std::function<void()> configure;
    bool removeBuild;
    std::string text;
    std::string errorClass;
    bool report;
  };
  const std::vector<Row> rows = {
      {"a failing configure", [] { throw error(4, 1, 1, 2) << "apt is broken"; }, false,
       "apt is broken\n", "system", true},
      {"a cancelled configure",
       [] {
         Progress::requestCancel(0);
         Progress::checkCancel();
       },
       false, core_test::catalogue("user_canceled") + "\n", "user", false},
      {"a build that cannot be loaded", [] {}, true, "", "system", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ::unlink(reportPath().c_str());
    Progress::resetCancel();
    const std::string copy = reports_ / "source";
    ASSERT_EQ(std::system(("rm -rf " + copy + " && cp -r " + kScriptSource + " " + copy).c_str()),
              0);
    const std::string build = copy + "/tarvo/1.0/debian-i386.build.inf3";
    if (row.removeBuild) {
      ASSERT_EQ(::unlink(build.c_str()), 0);
    } else {
      // Reports may be sent for this build.
      ASSERT_EQ(
          std::system(("sed -i 's/^<build /<build send_feedback=\"yes\" /' " + build).c_str()), 0);
    }
    source_ = copy + "/products.inf3";
    Options::resetInstance();
    const std::function<void()> configure = row.configure;
    setConfiguratorMaker([configure] { return new ScriptedConfigurator(configure); });
    startPages();
    ASSERT_FALSE(HasFatalFailure());
    const Answer failed(ask("product_selection", "", selection("Custom")));
    EXPECT_EQ(failed.status(), "error");
    if (!row.text.empty()) {
      EXPECT_EQ(failed.message(), row.text);
    }
    EXPECT_EQ(failed.errorClass(), row.errorClass);
    const Answer recorded(ask("product_selection", "", selection("Custom")));
    // The record keeps the full text, whose line end the answer repeats.
    EXPECT_EQ(recorded.message(), failed.message() + "\n");
    EXPECT_EQ(recorded.errorClass(), "internal");
    EXPECT_EQ(
        reportSent(row.report ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(300)),
        row.report);
    if (row.report) {
      EXPECT_NE(core_test::read_file(reportPath()).find(row.text), std::string::npos);
    }
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(SkipCleanup, ConfiguratorRestoreTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Skip" : "Restore"; });

// Nothing installed: no release to update, which the components-list step
// answers and records.
TEST_F(PageCommandsTest, ComponentsForUpdateWithNothingInstalled) {
  startPages();
  const Answer none(ask("get_components_for_update"));
  EXPECT_EQ(none.status(), "error");
  EXPECT_EQ(none.message(), "releases not selected yet\n");
  EXPECT_EQ(none.errorClass(), "internal");
  EXPECT_EQ(Answer(ask("get_components_list")).message(), "releases not selected yet\n\n");
}

TEST_F(PageCommandsTest, SetLocaleAnswersOk) {
  startPages();
  EXPECT_EQ(Answer(ask("set_locale", "", "<locale name=\"de_DE\"/>")).status(), "ok");
  EXPECT_EQ(Answer(ask("set_locale")).errorClass(), "internal");
  EXPECT_EQ(Answer(ask("set_locale", "", "<locale name=\"C\"/>")).status(), "ok");
}

}  // namespace
