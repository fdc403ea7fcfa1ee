// The build loader over the shared fixture update source, for systems fixed
// in code: the Debian builds of tarvo 9.3.0 and pagecrafter 10.1.0 with the
// backup addon, the CentOS and FreeBSD builds of tarvo 9.5.4, a system with
// no build, and a walk with nothing selected.

#include <gtest/gtest.h>

#include "catalogue/addon.h"
#include "catalogue/product.h"
#include "components/rk_group.h"
#include "loader/source_tarvo.h"
#include "loader/tests/loader_test_support.h"
#include "log/log.h"
#include "packages/package.h"

#ifndef ZIRADIZI_FIXTURE_UPDATE_SOURCE
#error "ZIRADIZI_FIXTURE_UPDATE_SOURCE must name tests/fixtures/update-source"
#endif

namespace {

using core_test::LogTail;
using loader_test::LoaderRun;
using loader_test::listed;
using loader_test::outline;

const std::string kFixture = ZIRADIZI_FIXTURE_UPDATE_SOURCE;

Opsys debian12() { return Opsys("Linux", "Debian", "12", "x86_64", ""); }

int kilobytes(const BuildInfFile& description, const std::string& directory) {
  const auto entry = description.diskspace.find(directory);
  return entry == description.diskspace.end() ? 0 : entry->second;
}

// Two products that both have "base", and an addon whose "base" replaces
// the first one: the second release's "base" is skipped, the addon's takes
// the first entry's place; only releases in mode 1 register types; disk
// space adds up; a guard per loaded build.
TEST(BuildLoaderFixture, TwoProductsWithBaseAndAnOverridingAddon) {
  LogTail log;
  LoaderRun run(kFixture, debian12());
  const auto tarvo = run.select("TARVO_9_3_0");
  run.select("PC_10_1_0", Release::MODE_UPDATE);
  run.load();

  const BuildLoader& loader = *run.loader;
  ASSERT_EQ(loader.loadedBuilds.size(), 3u);
  EXPECT_EQ(loader.loadedBuilds[0]->config, "tarvo/9.3.0/debian-12-x86_64.build.inf3");
  EXPECT_EQ(loader.loadedBuilds[1]->config, "pagecrafter/10.1.0/debian-12-x86_64.build.inf3");
  EXPECT_EQ(loader.loadedBuilds[2]->config, "addons/backup/1.0/debian-12-x86_64.build.inf3");
  ASSERT_EQ(loader.loadedReleases.size(), 2u);

  // One component: the addon's "base", attached to tarvo's release.
  EXPECT_EQ(outline(run.components.nodes), "base");
  const RkComponent* base = dynamic_cast<const RkComponent*>(run.components.nodes[0].get());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->description, "Backup 1.0");
  EXPECT_EQ(base->build, loader.loadedBuilds[2]);
  EXPECT_EQ(base->getProductId(), "tarvo");
  EXPECT_EQ(base->kxTemplates, std::vector<std::string>{"tarvo8"});
  const std::string text = log.text();
  EXPECT_NE(text.find("Skip component base - it is already come from <include> product\n"),
            std::string::npos);
  EXPECT_NE(text.find("Attach addon backup-1.0 to release Tarvo 9.3.0\n"), std::string::npos);
  EXPECT_NE(text.find("Overwrite component base with component from <include>\n"),
            std::string::npos);
  EXPECT_NE(text.find("BuildLoader: 2 releases processed\n"), std::string::npos);

  // Only the packages of created components reach the repository.
  EXPECT_TRUE(listed(run.repository, "tarvo-core"));
  EXPECT_TRUE(listed(run.repository, "tarvo-backup"));
  EXPECT_FALSE(listed(run.repository, "pagecrafter"));

  // Types for tarvo (install) only.
  const InstTypesData::product_t& types = run.components.instTypes.getProduct("tarvo");
  ASSERT_EQ(types.types.size(), 2u);
  EXPECT_EQ(types.types[0].name, "Full");
  EXPECT_EQ(types.types[1].name, "Custom");
  const auto missing = core_test::thrown_error([&] { run.components.instTypes.getProduct("pagecrafter"); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->getText(), "InstTypes data: can't get product by id='pagecrafter'\n");

  // Disk space per directory, summed over the three builds.
  int expected = 0;
  for (const auto& build : loader.loadedBuilds) expected += kilobytes(*build->build_inf, "/opt");
  ASSERT_GT(expected, 0);
  EXPECT_EQ(run.components.diskSpace.at("/opt"), expected);

  // A guard per fetched description.
  ASSERT_EQ(run.guards.size(), 3u);
  EXPECT_EQ(run.guards[2]->path, "addons/backup/1.0/debian-12-x86_64.build.inf3");
  EXPECT_EQ(tarvo->builds.getBuild("debian-12-x86_64.build.inf3")->build_inf, loader.loadedBuilds[0]->build_inf);
  EXPECT_TRUE(loader.committed);
}

// The CentOS build of tarvo 9.5.4: the yum requirement, the updates
// directory's source and packages; the backup addon has no build for it.
TEST(BuildLoaderFixture, CentOsBuildTakesTheYumRequirementAndUpdates) {
  LogTail log;
  LoaderRun run(kFixture, Opsys("Linux", "CentOS", "5", "i386", ""));
  run.select("TARVO_9_5_4");
  run.load();

  EXPECT_EQ(outline(run.components.nodes), "base webmail");
  EXPECT_EQ(run.sources.yumSource, "http://yum.tarvo.example/centos/5");
  EXPECT_EQ(run.sources.yumMinimalVersion, "3.2.22");
  EXPECT_TRUE(run.sources.repodata);
  EXPECT_NE(log.text().find("Addon backup-1.0 have no build for current OS\n"), std::string::npos);
  // The update packages are registered, as packages of the loader's source.
  int updates = 0;
  for (const Package* package : run.repository.pkgList()) {
    if (package->getType() == 'u') {
      ++updates;
      EXPECT_NE(dynamic_cast<const SourceConfig*>(package->getSource()), nullptr);
    }
  }
  EXPECT_EQ(updates, 1);
}

// The FreeBSD build: the ports archive next to the description's updates
// directory, with the description's date, and the ports' options.
TEST(BuildLoaderFixture, FreeBsdBuildTakesThePortsArchive) {
  LoaderRun run(kFixture, Opsys("FreeBSD", "FreeBSD", "8.2", "i386", ""));
  run.select("TARVO_9_5_4");
  run.load();
  const BuildInfFile& description = *run.loader->loadedBuilds.at(0)->build_inf;
  ASSERT_FALSE(description.ports.date.empty());
  EXPECT_EQ(run.sources.portsArchiveUrl,
            run.fetcher.baseUrls[0] + "tarvo/9.5.4/" + description.updates_dir + "/ports.tgz");
  EXPECT_EQ(run.sources.portsArchiveDate, description.ports.date);
  EXPECT_EQ(run.sources.systemData->portOptions.size(), description.ports.options.size());
}

// Container template names: generated from the prefix ("tarvo8" without
// one), kept when listed, and replaced for "pc-publish" on SuSE 10 by the
// PHP flavour the installed system packages show.
TEST(BuildLoaderFixture, KxTemplateNames) {
  struct Case {
    const char* vendor;
    const char* version;
    const char* name;
    std::vector<std::string> listed;
    const char* prefix;
    bool php5;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Debian", "12", "base", {}, "", false, {"tarvo8"}},
      {"Debian", "12", "mail", {}, "", false, {"tarvo8-mail"}},
      {"Debian", "12", "base", {}, "zf", false, {"zf"}},
      {"Debian", "12", "mail", {}, "zf", false, {"zf-mail"}},
      {"Debian", "12", "mail", {"a", "b"}, "zf", false, {"a", "b"}},
      {"Debian", "12", "pc-publish", {"a"}, "zf", true, {"a"}},
      {"SuSE", "11.1", "pc-publish", {"a"}, "zf", true, {"a"}},
      {"SuSE", "10.3", "pc-publish", {"a", "b"}, "zf", true, {"zf-php5-pc-publish"}},
      {"SuSE", "10.3", "pc-publish", {}, "", true, {"-php5-pc-publish"}},
      {"SuSE", "10", "pc-publish", {"a"}, "zf", false, {"zf-php4-pc-publish"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.vendor) + " " + c.version + " " + c.name + " prefix " + c.prefix);
    LoaderRun run(kFixture, Opsys("Linux", c.vendor, c.version, "i586", ""));
    if (c.php5) {
      Package* installed = new Package("apache2-mod_php5", "2.2-1");
      installed->setType('s');
      run.loader->sourceConfig->addPackage(installed);
    }
    const auto release = run.catalogue.getRelease("TARVO_9_3_0");
    const auto component = run.components.createComponent(release->builds.at(0), c.name, "", "", {});
    run.loader->setKXTemplates(component.get(), c.listed, c.prefix);
    EXPECT_EQ(component->kxTemplates, c.expected);
  }
}

// A system no build of the release fits: "err_rel_notsupp" inside an
// ErrLoadRelease naming the release, which counts as loaded.
TEST(BuildLoaderFixture, NoBuildForTheSystemNamesTheRelease) {
  LogTail log;
  LoaderRun run(kFixture, Opsys("Linux", "Ubuntu", "22.04", "x86_64", ""));
  const auto release = run.select("TARVO_9_3_0");
  try {
    run.walk();
    FAIL() << "no error";
  } catch (const BuildLoader::ErrLoadRelease& e) {
    EXPECT_EQ(e.release.lock(), release);
    EXPECT_EQ(e.getText(), core_test::catalogue("err_rel_notsupp") + "\n");
    EXPECT_EQ(core_test::codes(e), (std::vector<int>{2, 1, 1, 2}));
  }
  ASSERT_EQ(run.loader->loadedReleases.size(), 1u);
  EXPECT_NE(log.text().find("unable to find suitable to installation build from release TARVO_9_3_0\n"),
            std::string::npos);
  run.loader.reset();
  EXPECT_NE(log.text().find("Warning: BuildLoader finish with unsuccess.\n"), std::string::npos);
}

// Nothing selected: the commit warns, counts 0 and passes on "no feedback".
TEST(BuildLoaderFixture, NothingSelected) {
  LogTail log;
  setFeedbackAllowed(true);
  LoaderRun run(kFixture, debian12());
  run.load();
  EXPECT_TRUE(run.components.nodes.empty());
  EXPECT_TRUE(run.guards.empty());
  EXPECT_FALSE(isFeedbackAllowed());
  const std::string text = log.text();
  const auto warning = text.find("Warning: no any release selected!\n");
  ASSERT_NE(warning, std::string::npos);
  EXPECT_NE(text.find("BuildLoader: 0 releases processed\n", warning), std::string::npos);
  run.loader.reset();
  EXPECT_EQ(log.text().find("finish with unsuccess"), std::string::npos);
}

}  // namespace
