// The build loader over small update sources written by the tests: products
// "alpha" and "beta" that both have "base", groups (a radio group, a subgroup
// naming a component of the other product, empty groups), an addon that
// replaces a component declaring settings, a lazy addon, and faulty build
// descriptions (an include record, an unsupported setting type).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "components/param.h"
#include "components/rk_group.h"
#include "loader/tests/loader_test_support.h"
#include "log/log.h"
#include "self_upgrade/self_upgrade.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::write_file;
using loader_test::LoaderRun;
using loader_test::listed;
using loader_test::outline;

Opsys debian12() { return Opsys("Linux", "Debian", "12", "x86_64", ""); }

std::string package(const std::string& name) {
  return "<package name=\"" + name + "\" version=\"1.0\" release=\"1\" arch=\"amd64\" file=\"" + name +
         "_1.0-1_amd64.deb\" md5=\"0123456789abcdef0123456789abcdef\" size=\"10\" buildtime=\"1\"";
}

std::string component(const std::string& name, const std::string& extra = "",
                      const std::string& settings = "") {
  std::string text = "<component name=\"" + name + "\" description=\"" + name + " component\"" + extra +
                     "><keypackages><keypackage name=\"" + name + "-pkg\"/></keypackages>" +
                     package(name + "-pkg");
  text += settings.empty() ? "/>" : "><settings>" + settings + "</settings></package>";
  return text + "</component>\n";
}

std::string description(const std::string& product, const std::string& release,
                        const std::string& body, const std::string& rootExtra = "") {
  return "<?xml version=\"1.0\"?>\n<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" "
         "os_arch=\"x86_64\" environment=\"default\" build_dir=\"dist\"" + rootExtra + ">\n<product id=\"" + product +
         "\"><keypackages><keypackage>" + product + "-pkg</keypackage></keypackages><release id=\"" +
         release + "\" version=\"1.0\" parameters_file=\"/etc/" + product + ".params\"/></product>\n" +
         body + "<diskspace><directory_use path=\"/opt\" value=\"10M\"/></diskspace>\n</build>\n";
}

std::string setting(const std::string& id, const std::string& type = "string") {
  return "<setting id=\"" + id + "\" type=\"" + type + "\"><description>" + id +
         "</description></setting>";
}

// The update source: products alpha (release A1) and beta (B1), addon "over"
// and lazy addon "lazy", both for alpha 1.0. `files` replaces the default
// build descriptions by path.
void writeSource(const std::string& root, std::map<std::string, std::string> files = {}) {
  std::map<std::string, std::string> all = {
      {"products.inf3",
       "<?xml version=\"1.0\"?>\n<vendors><vendor><products>"
       "<product id=\"alpha\" name=\"Alpha\" reference=\"alpha/alpha.inf3\"/>"
       "<product id=\"beta\" name=\"Beta\" reference=\"beta/beta.inf3\"/>"
       "<addon id=\"over\" name=\"Over\" reference=\"addons/over.inf3\"/>"
       "<lazy_addon id=\"lazy\" name=\"Lazy\" reference=\"addons/lazy.inf3\"/>"
       "</products></vendor></vendors>\n"},
      {"alpha/alpha.inf3",
       "<?xml version=\"1.0\"?>\n<product id=\"alpha\" name=\"Alpha\"><keypackages><keypackage>alpha-pkg"
       "</keypackage></keypackages><release id=\"A1\" name=\"Alpha 1\" version=\"1.0\" upgrade_allowed_from=\"0.1\">"
       "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" "
       "config=\"1.0/a.build.inf3\"/></release></product>\n"},
      {"beta/beta.inf3",
       "<?xml version=\"1.0\"?>\n<product id=\"beta\" name=\"Beta\"><keypackages><keypackage>beta-pkg"
       "</keypackage></keypackages><release id=\"B1\" name=\"Beta 1\" version=\"1.0\" upgrade_allowed_from=\"0.1\">"
       "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" "
       "config=\"1.0/b.build.inf3\"/></release></product>\n"},
      {"addons/over.inf3",
       "<?xml version=\"1.0\"?>\n<addon id=\"over\"><release id=\"over-1\" version=\"1.0\">"
       "<compatibility_info><compatible product_id=\"alpha\" from_version=\"1.0\" to_version=\"1.9\"/>"
       "</compatibility_info><build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" "
       "os_arch=\"x86_64\" config=\"over/o.build.inf3\"/></release></addon>\n"},
      {"addons/lazy.inf3",
       "<?xml version=\"1.0\"?>\n<addon id=\"lazy\"><release id=\"lazy-1\" version=\"1.0\">"
       "<compatibility_info><compatible product_id=\"alpha\" from_version=\"1.0\" to_version=\"1.9\"/>"
       "</compatibility_info><build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" "
       "os_arch=\"x86_64\" config=\"lazy/l.build.inf3\"/></release></addon>\n"},
      {"alpha/1.0/a.build.inf3",
       description("alpha", "A1",
                   component("base", "", setting("webroot")) + component("mail") + component("web1") +
                       component("web2") + component("vz", " environment=\"vz\"") +
                       "<installation_types><type name=\"Typical\" description=\"Usual\">"
                       "<component>base</component></type></installation_types>\n"
                       "<component_groups>"
                       "<group name=\"web\" description=\"Web\" type=\"radio\"><component name=\"web1\"/>"
                       "<component name=\"web2\" default=\"true\"/><switch_rules><allow from=\"web1\" "
                       "to=\"web2\"/></switch_rules></group>"
                       "<group name=\"tools\" description=\"Tools\"><component name=\"mail\"/>"
                       "<component name=\"extra\"/><group name=\"empty\" description=\"Nothing\"/></group>"
                       "<group name=\"ghosts\" description=\"Ghosts\" type=\"radio\">"
                       "<component name=\"nosuch\"/></group>"
                       "</component_groups>\n",
                   " kx-template-prefix=\"alpha\" kx-template-suffix=\"debian-12\"")},
      {"beta/1.0/b.build.inf3",
       description("beta", "B1",
                   component("base") + component("extra") +
                       "<component_groups><group name=\"bgroup\" description=\"B\">"
                       "<component name=\"mail\"/></group></component_groups>\n"
                       "<removable_packages><package name=\"old-tool\"/></removable_packages>\n",
                   " send_feedback=\"true\"")},
      {"addons/over/o.build.inf3",
       description("over", "over-1", component("base", "", setting("webroot") + setting("port")))},
      {"addons/lazy/l.build.inf3", description("lazy", "lazy-1", component("backup"))},
  };
  for (const auto& file : files) all[file.first] = file.second;
  for (const auto& file : all) {
    const std::string path = root + "/" + file.first;
    const std::string dir = path.substr(0, path.rfind('/'));
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    write_file(path, file.second);
  }
}

std::vector<std::string> paramIds(const ParamManager& params) {
  std::vector<std::string> ids;
  for (const auto& param : params.params) ids.push_back(param->id);
  return ids;
}

TEST(BuildLoaderVariants, TreeOfTwoProductsWithAddonAndLazyAddon) {
  LogTail log;
  TempDir source;
  writeSource(source.path());
  setFeedbackAllowed(false);
  LoaderRun run(source.path(), debian12());
  const auto alpha = run.select("A1");
  run.select("B1");
  run.load();

  // Ungrouped components in index order (the addon's "base" in alpha's
  // place, beta's "extra", the lazy addon's "backup"), then the non-empty
  // groups; the nested empty subgroup stays a child.
  EXPECT_EQ(outline(run.components.nodes),
            "base extra backup (web: web1 web2) [tools: mail [empty:]]");

  const BuildLoader& loader = *run.loader;
  ASSERT_EQ(loader.loadedBuilds.size(), 4u);
  const auto& overBuild = loader.loadedBuilds[2];
  const auto& lazyBuild = loader.loadedBuilds[3];
  const auto* base = dynamic_cast<const RkComponent*>(run.components.nodes[0].get());
  const auto* backup = dynamic_cast<const RkComponent*>(run.components.nodes[2].get());
  ASSERT_TRUE(base && backup);
  EXPECT_EQ(base->build, overBuild);
  EXPECT_EQ(overBuild->release.lock(), alpha);
  EXPECT_EQ(base->getProductId(), "alpha");
  EXPECT_TRUE(base->lazyAddonBuild.expired());
  EXPECT_EQ(backup->lazyAddonBuild.lock(), lazyBuild);

  // The replaced component's parameters left with it, before the new one's
  // were declared: a setting id of both belongs to the new one.
  EXPECT_EQ(paramIds(run.params), (std::vector<std::string>{"webroot", "port"}));
  for (const ParamPtr& param : run.params.params) {
    EXPECT_EQ(param->getOwners().front().get(), base) << param->id;
  }

  // The radio group as declared.
  const auto* web = dynamic_cast<const RkRadioGroup*>(run.components.nodes[3].get());
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->defaultName, "web2");
  EXPECT_TRUE(web->restrictSwitches);
  EXPECT_EQ(web->allowedSwitches,
            (std::vector<std::pair<std::string, std::string>>{{"web1", "web2"}}));
  EXPECT_EQ(web->members[0]->radioGroup.get(), web);

  // No sources for the lazy addon's build; the others each have theirs.
  EXPECT_EQ(run.sources.getBuildUrls().size(), 3u);
  for (const std::string& url : run.sources.getBuildUrls()) {
    EXPECT_EQ(url.find("lazy/"), std::string::npos) << url;
  }
  EXPECT_TRUE(listed(run.repository, "backup-pkg"));
  EXPECT_EQ(run.repository.removers().count("old-tool"), 1u);

  // Types of both products (both installed from scratch).
  InstTypesData& types = run.components.instTypes;
  ASSERT_EQ(types.products.size(), 2u);
  EXPECT_EQ(types.getProduct("alpha").types.size(), 3u);
  EXPECT_EQ(types.getProduct("alpha").getType("typical").kind, 0);
  EXPECT_EQ(types.getProduct("beta").getType("CUSTOM").kind, 2);

  // Release builds get the description's fields, the addon's do not.
  EXPECT_EQ(loader.loadedBuilds[0]->parameters_file, "/etc/alpha.params");
  EXPECT_EQ(overBuild->parameters_file, "");
  // The last release's send_feedback; addons do not change it.
  EXPECT_TRUE(isFeedbackAllowed());

  // Templates: the prefix, or "tarvo8" without one.
  EXPECT_EQ(base->kxTemplates, std::vector<std::string>{"tarvo8"});
  const auto* mail = dynamic_cast<const RkSubGroup*>(run.components.nodes[4].get())->children[0].get();
  EXPECT_EQ(dynamic_cast<const RkComponent*>(mail)->kxTemplates,
            std::vector<std::string>{"alpha-mail"});
  EXPECT_EQ(run.sources.systemData->osTemplateName, "debian-12");

  const std::string text = log.text();
  for (const char* line :
       {"Skip component base - it is already come from <include> product\n",
        "Overwrite component base with component from <include>\n",
        "Skip component vz because incompatible environment\n",
        "Components grouping warning: unable to find component with name extra for group 'tools'\n",
        "components group warning: unable to find specified component nosuch for group ghosts, ignore\n",
        "Components grouping warning: unable to find component with name mail for group 'bgroup'\n",
        "Warning: kx_template_suffix is NOT defined in  beta/1.0/b.build.inf3\n",
        "BuildLoader: 2 releases processed\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// Faulty build descriptions of the first release: the error reaches the
// caller inside an ErrLoadRelease naming the release, with its own text and
// codes; components created before it stay in the index.
TEST(BuildLoaderVariants, ErrorsOfTheDescriptionNameTheRelease) {
  struct Case {
    const char* label;
    std::string body;
    std::string text;
    std::vector<int> codes;
  };
  const std::vector<Case> cases = {
      {"include record", component("base") + "<include config=\"inc.build.inf3\"/>\n",
       "  included components inside .build.inf3 temporary not supported\n", {0, 0, 0, 0}},
      {"unsupported setting type", component("base") + component("mail", "", setting("flag", "Boolean")),
       "Unsupported 'setting type' in config: Boolean\n", {1, 1, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir source;
    writeSource(source.path(), {{"alpha/1.0/a.build.inf3", description("alpha", "A1", c.body)},
                                {"inc.build.inf3", "<build/>"}});
    LoaderRun run(source.path(), debian12());
    const auto alpha = run.select("A1");
    run.select("B1");
    try {
      run.walk();
      ADD_FAILURE() << "no error";
    } catch (const BuildLoader::ErrLoadRelease& e) {
      EXPECT_EQ(e.release.lock(), alpha);
      EXPECT_EQ(e.getText(), c.text);
      EXPECT_EQ(core_test::codes(e), c.codes);
    }
    ASSERT_FALSE(run.loader->componentIndex.empty());
    EXPECT_EQ(run.loader->componentIndex[0].first->name, "base");
  }
}

// The "pagecrafter" component of a tarvo build is left out while the
// pagecrafter product is selected as well, and only then.
TEST(BuildLoaderVariants, PagecrafterComponentOfTarvoSkippedWhenPagecrafterIsSelected) {
  for (const bool pagecrafterSelected : {true, false}) {
    SCOPED_TRACE(pagecrafterSelected);
    LogTail log;
    TempDir source;
    writeSource(source.path(), {{"alpha/1.0/a.build.inf3",
                                 description("tarvo", "A1", component("base") + component("pagecrafter"))}});
    LoaderRun run(source.path(), debian12());
    run.select("A1");
    run.loader->pagecrafterSelected = pagecrafterSelected;
    run.load();
    EXPECT_EQ(outline(run.components.nodes), pagecrafterSelected ? "base backup" : "base pagecrafter backup");
    EXPECT_EQ(log.text().find("Skip component pagecrafter by some hack\n") != std::string::npos,
              pagecrafterSelected);
  }
}

// An addon's error names the release it was being attached to.
TEST(BuildLoaderVariants, AddonErrorNamesTheReleaseItJoins) {
  TempDir source;
  writeSource(source.path(), {{"addons/over/o.build.inf3", "<build"}});
  LoaderRun run(source.path(), debian12());
  const auto alpha = run.select("A1");
  try {
    run.walk();
    FAIL() << "no error";
  } catch (const BuildLoader::ErrLoadRelease& e) {
    EXPECT_EQ(e.release.lock(), alpha);
  }
}

}  // namespace

// A build description that needs a newer installer asks for the self-upgrade,
// unless "--disable-self-upgrade" switched it off: then it loads with a note.
TEST(BuildLoaderVariants, NewerInstallerRequiredByADescriptionFollowsTheSelfUpgradeSwitch) {
  TempDir source;
  writeSource(source.path(),
              {{"alpha/1.0/a.build.inf3",
                description("alpha", "A1",
                            "<required_ziradizi version=\"999.0\"/>\n" + component("base"))}});
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    LoaderRun run(source.path(), debian12());
    run.select("A1");
    run.loader->selfUpgradeEnabled = enabled;
    LogTail log;
    bool upgradeAsked = false;
    try {
      run.load();
    } catch (const SelfUpgrade::NeedSelfUpgrade&) {
      upgradeAsked = true;
    }
    EXPECT_EQ(upgradeAsked, enabled);
    EXPECT_EQ(log.text().find("won't upgrade self due --disable-self-upgrade") != std::string::npos,
              !enabled)
        << log.text();
    // Committed only when the description loaded.
    EXPECT_EQ(run.components.nodes.empty(), enabled);
  }
}
