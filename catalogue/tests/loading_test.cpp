// Loading the catalogue from a local update source: the fixture update
// source with its build descriptions, the catalogue file's broken variants,
// the catalogue names and roots, and the installer-version check.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "catalogue/build_inf_file.h"
#include "catalogue/required_installer.h"
#include "catalogue/tests/loading_support.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "packages/package.h"
#include "sources/file_fetcher.h"
#include "sources/source_url.h"

namespace {

using catalogue_test::fixtureSource;
using catalogue_test::outline;
using core_test::LogTail;
using core_test::TempDir;
using core_test::codes;
using Strings = std::vector<std::string>;

// A catalogue read from the local source `source` with the file name the
// flows pass (the source location's file name part).
class Loader {
 public:
  explicit Loader(const std::string& source) : url_(source), fetcher_(url_, target_.path()) {}

  // Passes on the name part of the source location: empty when the source is a directory, which
  // leads to the default catalogue names, and "tarvo.inf3" when the location points at that file.
  // A demand for a newer installer leaves this call as NeedSelfUpgrade.
  BuildManager load(bool selfUpgradeEnabled = true) const {
    return BuildManager(fetcher_, url_.getFileName(), selfUpgradeEnabled);
  }
  // Takes the catalogue name from the caller instead of the location, so a test can ask for a name
  // the source does not have. The catalogue is built inside the lambda and thrown away; the result
  // is empty when loading succeeded.
  std::optional<error> failure(const std::string& name) const {
    return core_test::thrown_error([&] { BuildManager catalogue(fetcher_, name); });
  }
  const FileFetcher& fetcher() const { return fetcher_; }

 private:
  // The order of these members matters. They are initialized in the order declared, whatever the
  // constructor's list says, and fetcher_ is built from both url_ and target_.path(). Moving it up
  // would hand it objects that do not exist yet. Destruction runs the other way round, so the
  // fetcher goes first.
  TempDir target_;
  SourceUrl url_;
  FileFetcher fetcher_;
};

// Writes the files {relative path, content} below `dir`.
void writeFiles(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [path, content] : files) {
    // Creates the whole chain of parents, so a path such as "a/extra.inf3" works without a
    // separate step. For a plain file name the parent is `dir` itself, and an existing directory
    // is no error.
    std::filesystem::create_directories(std::filesystem::path(dir / path).parent_path());
    core_test::write_file(dir / path, content);
  }
}

// Tests write this file without the build description it refers to, and loading still succeeds:
// the catalogue records the config path and does not open it. The root has no name attribute, so
// an expected product name comes from the list entry.
const char kTarvoFile[] = R"(<?xml version="1.0"?>
<product id="tarvo">
  <keypackages><keypackage>tarvo-core</keypackage></keypackages>
  <release id="TARVO_1" name="Tarvo 1" version="1.0" upgrade_allowed_from="0.1">
    <build os_name="Linux" os_vendor="Debian" os_version="12" os_arch="x86_64" config="1/d.build.inf3"/>
  </release>
</product>
)";

// The id in the catalogue, "extra-1", is that of the release element, since the root has none.
// There is no build, so the outline shows a single line for this addon.
const char kAddonFile[] = R"(<?xml version="1.0"?>
<addon><release id="extra-1" version="1"><compatibility_info>
  <compatible product_id="tarvo" from_version="0.1" to_version="9"/></compatibility_info></release></addon>
)";

// ---- The fixture update source

TEST(CatalogueLoadingTest, FixtureUpdateSourceLoadsWithItsContent) {
  // Must exist before load(), as the line searched for below is written by the BuildManager
  // constructor.
  LogTail log;
  const Loader loader(fixtureSource());
  const BuildManager catalogue = loader.load();

  // Checks the order of releases and builds as well as their number. The accesses further down
  // rely on that order, for instance builds[2] being the FreeBSD build of TARVO_9_5_4.
  EXPECT_EQ(catalogue_test::fixtureOutline(), outline(catalogue));
  // The log shows an empty text as "~empty".
  EXPECT_NE(std::string::npos, log.text().find("BuildManager::BuildManager: source_filename=~empty\n"));

  const boost::shared_ptr<Product> tarvo = catalogue.getProduct("tarvo");
  ASSERT_TRUE(tarvo);
  EXPECT_EQ("Tarvo", tarvo->name);
  EXPECT_EQ((std::vector<Product::KeyPackageGroup>{{"tarvo-core"}, {"tarvo-base"}}),
            tarvo->keypackages());
  EXPECT_EQ(Strings{"TARVO-UPGRADE-1"}, tarvo->upgrade_codes);
  EXPECT_EQ(Strings{"TARVO-PRODUCT-1"}, tarvo->product_codes);
  EXPECT_EQ("icons/tarvo.png", tarvo->active_icon);
  EXPECT_EQ("icons/tarvo-off.png", tarvo->disabled_icon);
  EXPECT_EQ("http://www.tarvo.example/", tarvo->product_site);
  EXPECT_TRUE(tarvo->incompatible_with.empty());
  // The releases of one product share its record.
  EXPECT_EQ(tarvo, catalogue.getRelease("TARVO_9_5_4")->prod());

  const boost::shared_ptr<Product> pagecrafter = catalogue.getProduct("pagecrafter");
  ASSERT_TRUE(pagecrafter);
  EXPECT_EQ("Pagecrafter", pagecrafter->name);
  EXPECT_EQ(std::vector<Product::KeyPackageGroup>{{"pagecrafter"}}, pagecrafter->keypackages());
  EXPECT_EQ("", pagecrafter->active_icon);

  const boost::shared_ptr<Release> old = catalogue.getRelease("TARVO_9_3_0");
  EXPECT_EQ("9.3.0", old->version.getVersion());
  EXPECT_EQ("8.2.0", old->upgrade_allowed_from.getVersion());
  EXPECT_TRUE(old->best_with.empty());
  EXPECT_FALSE(old->builds[0]->deprecated);
  EXPECT_TRUE(old->builds[1]->deprecated);

  const boost::shared_ptr<Release> current = catalogue.getRelease("TARVO_9_5_4");
  EXPECT_EQ("8.6.0", current->upgrade_allowed_from.getVersion());
  EXPECT_EQ("http://www.tarvo.example/[LOCALE]/9.5.4/", current->details_url);
  // Comparing the whole multimap shows both that the pair is there and that no other
  // recommendation was read.
  EXPECT_EQ((std::multimap<std::string, std::string>{{"pagecrafter", "10.1.0"}}), current->best_with);
  const Build& debian = *current->builds[0];
  EXPECT_EQ("Linux", debian.os_name);
  EXPECT_EQ("Debian", debian.os_vendor);
  EXPECT_EQ("12", debian.os_version);
  EXPECT_EQ("x86_64", debian.os_arch);
  EXPECT_EQ("tarvo", debian.base_dir);
  EXPECT_EQ(Strings{"tarvo/9.5.4/debian-12-x86_64.patches.inf3"}, debian.patches);
  EXPECT_EQ(current, debian.release.lock());
  const Build& freebsd = *current->builds[2];
  EXPECT_EQ("FreeBSD", freebsd.os_vendor);
  EXPECT_EQ("8.2", freebsd.os_version);
  EXPECT_EQ("i386", freebsd.os_arch);
  EXPECT_TRUE(freebsd.patches.empty());

  ASSERT_EQ(1u, catalogue.addons.size());
  const Addon& backup = *catalogue.addons[0];
  EXPECT_EQ("Backup 1.0", backup.name);
  EXPECT_EQ("1.0", backup.version);
  EXPECT_FALSE(backup.lazy);
  ASSERT_EQ(1u, backup.compatible.size());
  EXPECT_EQ("tarvo", backup.compatible[0].product_id);
  // The addon names "tarvo" in its single compatible entry. Both Tarvo releases, 9.3.0 and 9.5.4,
  // fall within its range, while a Pagecrafter release has no matching entry and is refused.
  EXPECT_TRUE(backup.applicableTo(*current));
  EXPECT_TRUE(backup.applicableTo(*old));
  EXPECT_FALSE(backup.applicableTo(*catalogue.getRelease("PC_10_1_0")));
  // A build of an addon belongs to no release, so its weak pointer yields null. Code that walks
  // builds of both kinds has to test the result of lock() before using it.
  EXPECT_FALSE(backup.builds[0]->release.lock());
  // The base directory is that of the addon's reference, not of the config: from
  // "addons/backup/1.0/debian-12-x86_64.build.inf3", the part after "addons/" comes from the addon
  // file itself.
  EXPECT_EQ("addons", backup.builds[0]->base_dir);
}

// Reads the build description at `config` below the fixture.
BuildInfFile fixtureBuild(const std::string& config) {
  // The first argument is the path that is opened, the second the relative name stored in
  // file.config, which FixtureSmallBuildDescriptionsMatchTheirReleases reads back.
  return BuildInfFile(fixtureSource() + "/" + config, config);
}

Strings fileNames(const std::vector<Package*>& packages) {
  Strings names;
  for (const Package* package : packages) names.push_back(package->getFilename());
  return names;
}

// Joins the type of each package into one text, so a single comparison covers both the count and
// the kinds: "bb" means two packages, each of type b. An empty list gives an empty text.
std::string types(const std::vector<Package*>& packages) {
  std::string text;
  for (const Package* package : packages) text += package->getType();
  return text;
}

// Walks through one description section by section. Package lists are checked twice, by file name
// and by type, because the type depends on the section a package stands in: b for component and
// bootstrapper packages, u for updates, t for third-party ones.
TEST(CatalogueLoadingTest, FixtureDebianBuildDescriptionHoldsEverySection) {
  const BuildInfFile file = fixtureBuild("tarvo/9.5.4/debian-12-x86_64.build.inf3");

  EXPECT_EQ("Debian", file.os_vendor);
  EXPECT_EQ("bookworm", file.os_release_name);
  EXPECT_EQ("default", file.environment);
  EXPECT_EQ("tarvo-", file.kx_template_prefix);
  EXPECT_EQ("-x86_64", file.kx_template_suffix);
  EXPECT_EQ("dist-deb", file.build_dir);
  EXPECT_EQ("dist-deb/Packages.xml", file.headers_file);
  EXPECT_TRUE(file.repodata);
  EXPECT_TRUE(file.send_feedback);
  EXPECT_EQ("http://apt.tarvo.example/debian", file.apt_repository);
  EXPECT_EQ("bookworm main", file.apt_source);
  // The repository fields of the other package system stay empty. The CentOS description in the
  // next test is the mirror image, with yum_source set and apt_repository empty.
  EXPECT_EQ("", file.yum_source);

  EXPECT_EQ("tarvo", file.product_id);
  // The same two groups that the product file gives for Tarvo in the test above. They stay
  // separate groups and are not merged into one list.
  EXPECT_EQ((std::vector<Strings>{{"tarvo-core"}, {"tarvo-base"}}), file.product_keypackages);
  EXPECT_EQ(Strings{"TARVO-UPGRADE-1"}, file.upgrade_codes);
  EXPECT_EQ(Strings{"TARVO-PRODUCT-1"}, file.product_codes);
  EXPECT_EQ("TARVO_9_5_4", file.release_id);
  EXPECT_EQ("9.5.4", file.release_version);
  EXPECT_EQ("parameters.xml", file.parameters_file);

  // Guards the accesses to components[0] to components[4] below, which go by position in the
  // description.
  ASSERT_EQ(5u, file.components.size());
  const BuildInfFile::component_t& base = *file.components[0];
  EXPECT_EQ("base", base.name);
  EXPECT_EQ(Strings({"tarvo-core_9.5.4-1_amd64.deb", "tarvo-base_9.5.4-1_amd64.deb"}),
            fileNames(base.packages));
  EXPECT_EQ("bb", types(base.packages));
  // The settings section is kept as a TinyXML element and not turned into fields, so the check has
  // to look for a child in it. The ASSERT comes first because the next line dereferences the
  // pointer; bootstrapper is handled the same way.
  ASSERT_NE(nullptr, base.settings);
  EXPECT_NE(nullptr, base.settings->FirstChildElement("setting"));
  ASSERT_NE(nullptr, base.bootstrapper);
  EXPECT_NE(nullptr, base.bootstrapper->FirstChildElement("action"));
  EXPECT_EQ(Strings{"tarvo-bootstrap_9.5.4-1_all.deb"}, fileNames(base.bootstrapper_packages));
  EXPECT_EQ("b", types(base.bootstrapper_packages));
  ASSERT_EQ(1u, base.keypackage_sets.size());
  EXPECT_EQ(Strings{"tarvo-core"}, base.keypackage_sets[0].present);
  EXPECT_EQ(Strings{"tarvo-lite"}, base.keypackage_sets[0].absent);
  EXPECT_EQ(Strings{"tarvo-legacy"}, base.rmpackages);

  const BuildInfFile::component_t& webmail = *file.components[1];
  EXPECT_EQ(Strings{"base"}, webmail.requires);
  EXPECT_EQ(Strings{"squirrel-mail"}, webmail.expackages);
  EXPECT_EQ(Strings{"base"}, file.components[2]->hardwired_with);
  EXPECT_EQ("nginx (description empty)", file.components[3]->description);
  EXPECT_TRUE(file.components[3]->legacy);
  const BuildInfFile::component_t& templates = *file.components[4];
  EXPECT_TRUE(templates.component_1);
  EXPECT_EQ("vz", templates.environment);
  EXPECT_EQ(Strings{"tarvo-vz"}, templates.kx_templates);

  ASSERT_EQ(2u, file.installation_types.size());
  EXPECT_EQ("Typical", file.installation_types[0].name);
  EXPECT_EQ((Strings{"base", "webmail"}), file.installation_types[0].components);
  EXPECT_EQ(Strings{"base"}, file.installation_types[1].components);

  ASSERT_EQ(2u, file.component_groups.size());
  // The two groups differ in shape: this one offers its components as a radio choice with a
  // default and a switch rule, while the second is no radio group and keeps its component in a
  // named subgroup.
  const BuildInfFile::group_t& web = file.component_groups[0];
  EXPECT_TRUE(web.radio);
  EXPECT_EQ("apache", web.default_component);
  EXPECT_EQ((Strings{"apache", "nginx"}), web.components);
  EXPECT_TRUE(web.has_switch_rules);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"apache", "nginx"}}),
            web.switch_rules);
  const BuildInfFile::group_t& mail = file.component_groups[1];
  EXPECT_FALSE(mail.radio);
  ASSERT_EQ(1u, mail.subgroups.size());
  EXPECT_EQ("templates", mail.subgroups[0].name);
  EXPECT_EQ(Strings{"vz-templates"}, mail.subgroups[0].components);

  // Keyed by directory, so the order in the description plays no part, and the sizes are held as
  // numbers instead of text.
  EXPECT_EQ((std::map<std::string, int>{{"/opt", 512000}, {"/var", 102400}}), file.diskspace);
  EXPECT_EQ("updates/dist-deb", file.updates_dir);
  // Follows the pattern of build_dir and headers_file above: the directory of the section, then
  // Packages.xml. The update package differs from the one in component base by its revision alone,
  // 9.5.4-2 instead of 9.5.4-1.
  EXPECT_EQ("updates/dist-deb/Packages.xml", file.updates_headers_file);
  EXPECT_EQ(Strings{"tarvo-core_9.5.4-2_amd64.deb"}, fileNames(file.update_packages));
  EXPECT_EQ("u", types(file.update_packages));
  EXPECT_EQ("thirdparty/debian-12", file.thirdparty_dir);
  EXPECT_EQ(Strings{"libtarvo-extra_1.2-1_amd64.deb"}, fileNames(file.thirdparty_packages));
  EXPECT_EQ("t", types(file.thirdparty_packages));
  EXPECT_EQ(Strings{"tarvo-old-ui"}, file.removable_packages);
  EXPECT_EQ(Strings{"tarvo-broken-hook"}, file.force_remove_packages);
  EXPECT_EQ(Strings{"libssl3"}, file.preferred_packages);
  // Port archives belong to the FreeBSD description; for a Debian build the list exists but is
  // empty.
  EXPECT_TRUE(file.ports.archives.empty());
}

// These two descriptions cover what the Debian one leaves empty: the yum fields for CentOS and the
// ports section for FreeBSD. send_feedback is false here and true there, so both values are seen.
TEST(CatalogueLoadingTest, FixtureCentOSAndFreeBSDBuildDescriptions) {
  const BuildInfFile centos = fixtureBuild("tarvo/9.5.4/centos-5-i386.build.inf3");
  EXPECT_EQ("CentOS", centos.os_vendor);
  EXPECT_EQ("http://yum.tarvo.example/centos/5", centos.yum_source);
  EXPECT_EQ("3.2.22", centos.yum_minimal_version);
  EXPECT_EQ("", centos.apt_repository);
  ASSERT_EQ(2u, centos.components.size());
  EXPECT_EQ(Strings{"tarvo-core-9.5.4-1.el5.i386.rpm"}, fileNames(centos.components[0]->packages));
  EXPECT_EQ(Strings{"tarvo-core-9.5.4-2.el5.i386.rpm"}, fileNames(centos.update_packages));
  EXPECT_EQ((std::map<std::string, int>{{"/usr/local/trv", 307200}}), centos.diskspace);
  EXPECT_FALSE(centos.send_feedback);

  using Options = std::map<std::string, std::map<std::string, std::string>>;
  const BuildInfFile freebsd = fixtureBuild("tarvo/9.5.4/freebsd-8-i386.build.inf3");
  EXPECT_EQ("FreeBSD", freebsd.os_vendor);
  EXPECT_EQ(Strings{"tarvo-core-9.5.4-1.sh"}, fileNames(freebsd.components[0]->packages));
  // The outer key is the port, the inner map holds its options with their values as plain text.
  // These options stand at a component, while the ones in ports.options below apply to the ports
  // section of the whole build; the two maps must not be mixed.
  EXPECT_EQ((Options{{"www/apache22", {{"WITH_SSL", "yes"}, {"WITH_LDAP", "no"}}}}),
            freebsd.components[0]->port_options);
  EXPECT_EQ(Strings{"tarvo-core-9.5.4-2.sh"}, fileNames(freebsd.update_packages));
  EXPECT_EQ((Options{{"lang/php5", {{"WITH_FASTCGI", "yes"}}}}), freebsd.ports.options);
  EXPECT_EQ("2011-06-01", freebsd.ports.date);
  // The archives are compared as a list, so their order has to be that of the description.
  EXPECT_EQ((Strings{"ports/ports-2011-06-01.tar.gz", "ports/distfiles-2011-06-01.tar.gz"}),
            freebsd.ports.archives);
}

// The product and release ids expected here are the same as in the catalogue: TARVO_9_3_0 and
// PC_10_1_0 from fixtureOutline, and "backup-1.0" for the addon, whose description uses the
// release fields as well. Changing an id in one fixture file therefore means changing the other.
TEST(CatalogueLoadingTest, FixtureSmallBuildDescriptionsMatchTheirReleases) {
  const struct {
    const char* config;
    const char* product;
    const char* release;
    const char* package;
  } cases[] = {
      {"tarvo/9.3.0/debian-12-x86_64.build.inf3", "tarvo", "TARVO_9_3_0", "tarvo-core_9.3.0-1_amd64.deb"},
      {"pagecrafter/10.1.0/debian-12-x86_64.build.inf3", "pagecrafter", "PC_10_1_0",
       "pagecrafter_10.1.0-1_amd64.deb"},
      {"addons/backup/1.0/debian-12-x86_64.build.inf3", "backup", "backup-1.0",
       "tarvo-backup_1.0-1_amd64.deb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    const BuildInfFile file = fixtureBuild(c.config);
    EXPECT_EQ(c.config, file.config);
    EXPECT_EQ(c.product, file.product_id);
    EXPECT_EQ(c.release, file.release_id);
    EXPECT_EQ("12", file.os_version);
    EXPECT_FALSE(file.apt_repository.empty());
    // ASSERT ends the whole test, not just this round of the loop, so after a failure here the
    // remaining descriptions are not checked. The trace names the one that failed.
    ASSERT_EQ(1u, file.components.size());
    EXPECT_EQ(Strings{c.package}, fileNames(file.components[0]->packages));
    EXPECT_EQ((std::map<std::string, int>{{"/opt", 204800}}), file.diskspace);
  }
}

// ---- Broken catalogue files

TEST(CatalogueLoadingTest, BrokenCatalogueFilesGiveTheirErrors) {
  // In the last row the fault lies in tarvo.inf3, but the message carries the path of the
  // catalogue file: the tinybind error from the product file travels up and is reported there. The
  // position still refers to the product file, where the product tag takes 20 characters and
  // keypackages 13, so keypackage starts at column 34. An unknown root gives "Unsupported config
  // file" and a last code of 3, where the parse faults end in 2.
  const struct {
    const char* name;
    std::string catalogue;
    std::string tarvo;  // the product file tarvo.inf3, when the row needs one
    std::string message;  // the newest message; "<path>" is the catalogue's local path
    std::vector<int> codes;
  } cases[] = {
      {"vendor without products", "<vendors>\n  <vendor><product id=\"x\"/></vendor>\n</vendors>\n", "",
       "Can't parse <path>: There is no child element 'products' in tag 'vendor'", {1, 1, 1, 2}},
      {"incompatible_with without prod_id",
       "<vendors><vendor><products>\n  <product id=\"tarvo\" reference=\"tarvo.inf3\">\n"
       "    <incompatible_with prod_id=\"oskel\"/>\n    <incompatible_with/>\n"
       "  </product>\n</products></vendor></vendors>\n",
       kTarvoFile,
       "Can't parse <path>: There is no attribute 'prod_id' in element incompatible_with (row:4 col:5)",
       {1, 1, 1, 2}},
      {"root differing only in letter case", "<Vendors><vendor><products/></vendor></Vendors>\n", "",
       "Unsupported config file", {1, 1, 1, 3}},
      {"other root", "<catalogue/>\n", "", "Unsupported config file", {1, 1, 1, 3}},
      // TinyXML loads a document without elements and has no error text for it.
      {"no root element", "<?xml version=\"1.0\"?>\n", "", "Can't parse <path>: ", {1, 1, 1, 2}},
      {"not well formed", "<vendors><vendor></vendors>\n", "",
       "Can't parse <path>: Error reading end tag.", {1, 1, 1, 2}},
      {"XML fault in a product file names the catalogue file",
       "<vendors><vendor><products><product id=\"tarvo\" reference=\"tarvo.inf3\"/>"
       "</products></vendor></vendors>\n",
       "<product id=\"tarvo\"><keypackages><keypackage/></keypackages></product>\n",
       "Can't parse <path>: Text node not found in element 'keypackage' (row:1 col:34)",
       {1, 1, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir source;
    writeFiles(source, {{"products.inf3", c.catalogue}});
    // Written when the row supplies a product file; the other rows fail before one is needed.
    if (!c.tarvo.empty()) writeFiles(source, {{"tarvo.inf3", c.tarvo}});
    const Loader loader(source.path());
    // An empty name stands for the default names, of which products.inf3 is found.
    const std::optional<error> e = loader.failure("");
    ASSERT_TRUE(e.has_value());
    std::string expected = c.message;
    const std::string::size_type at = expected.find("<path>");
    // Six is the length of "<path>". The test for npos is needed because the "Unsupported config
    // file" rows have no marker, and replace() would throw for that position. The path expected is
    // the one in the source directory, not one below the loader's own target directory.
    if (at != std::string::npos) expected.replace(at, 6, source / "products.inf3");
    // Looks at the newest message alone; `error` keeps a list, and earlier entries are left out of
    // the comparison.
    EXPECT_EQ(expected, e->getMessages().back());
    EXPECT_EQ(c.codes, codes(*e));
  }
}

// Neither the lack of a vendor nor an empty version in required_ziradizi is a fault: the load
// finishes without an exception and without asking for a newer installer.
TEST(CatalogueLoadingTest, ProductListWithoutVendorsIsAnEmptyCatalogue) {
  TempDir source;
  writeFiles(source, {{"products.inf3", "<vendors><required_ziradizi version=\"\"/></vendors>\n"}});
  // The loader is a temporary that is gone after this statement, together with its target
  // directory, so the catalogue has to stand on its own from here on.
  const BuildManager catalogue = Loader(source.path()).load();
  EXPECT_TRUE(catalogue.releases.empty());
  EXPECT_TRUE(catalogue.addons.empty());
}

// ---- Catalogue names and roots

TEST(CatalogueLoadingTest, BothDefaultNamesMissingReportsEachName) {
  // The directory is left empty. Both default names are tried in the order products.inf3,
  // versions.inf3, and the final message lists them first and then gives the reason for each,
  // ended by a blank line.
  TempDir source;
  const std::optional<error> e = Loader(source.path()).failure("");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("Failed to read product information from the file products.inf3, versions.inf3: "
            "Can't process products.inf3: The file " + source / "products.inf3" + " was not found.\n\n"
            "Can't process versions.inf3: The file " + source / "versions.inf3" + " was not found.\n\n",
            e->getMessages().back());
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2}), codes(*e));
}

TEST(CatalogueLoadingTest, VersionsFileIsReadWhenProductsFileIsMissing) {
  TempDir source;
  // There is no products.inf3, so the second default name is used. The reference "t/tarvo.inf3"
  // gives the directory "t", and with the file's own "1/d.build.inf3" the config becomes
  // "t/1/d.build.inf3".
  writeFiles(source, {{"versions.inf3",
                       "<vendors><vendor><products><product id=\"tarvo\" name=\"Tarvo\" "
                       "reference=\"t/tarvo.inf3\"/></products></vendor></vendors>\n"},
                      {"t/tarvo.inf3", kTarvoFile}});
  const BuildManager catalogue = Loader(source.path()).load();
  EXPECT_EQ((Strings{"tarvo TARVO_1 (Tarvo 1)", "  t/1/d.build.inf3"}), outline(catalogue));
}

TEST(CatalogueLoadingTest, GivenNameIsTriedAlone) {
  TempDir source;
  // A catalogue under a default name lies ready, yet the load must still fail: once a name is
  // given there is no falling back to the defaults. The message accordingly speaks of mirror.inf3
  // and no other file.
  writeFiles(source, {{"products.inf3", "<vendors/>\n"}});
  const std::optional<error> e = Loader(source.path()).failure("mirror.inf3");
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ("Failed to read product information from the file mirror.inf3: Can't process mirror.inf3: The file " +
                source / "mirror.inf3" + " was not found.\n\n",
            e->getMessages().back());
}

TEST(CatalogueLoadingTest, ProductFilesAreReadBeforeAddonFiles) {
  LogTail log;
  TempDir source;
  // In both vendors the addon stands before the product, so reading in plain document order would
  // give a different result. The mirror element points to a file that does not exist; the load
  // succeeds because elements of an unknown name are skipped without fetching their reference.
  writeFiles(source,
             {{"products.inf3",
               "<vendors>\n"
               "  <vendor><products>\n"
               "    <lazy_addon id=\"extra\" reference=\"a/extra.inf3\"/>\n"
               "    <product id=\"tarvo\" name=\"Tarvo\" reference=\"tarvo.inf3\">\n"
               "      <incompatible_with prod_id=\"oskel\"/><incompatible_with prod_id=\"legacy\"/>\n"
               "    </product>\n"
               "    <mirror id=\"skipped\" reference=\"none.inf3\"/>\n"
               "  </products></vendor>\n"
               "  <vendor><products><addon id=\"more\" reference=\"a/more.inf3\"/>"
               "<product id=\"oskel\" name=\"OSKEL\" reference=\"oskel.inf3\"/></products></vendor>\n"
               "</vendors>\n"},
              {"tarvo.inf3", kTarvoFile},
              {"oskel.inf3", kTarvoFile},
              {"a/extra.inf3", kAddonFile},
              {"a/more.inf3", kAddonFile}});
  const BuildManager catalogue = Loader(source.path()).load();

  // Both product files have the same content, so "oskel" can come from nowhere but the list entry.
  // In the same way, the addon files are identical and the lazy mark comes from the element name
  // lazy_addon. The products of both vendors precede the addons of both.
  EXPECT_EQ((Strings{"tarvo TARVO_1 (Tarvo 1)", "  1/d.build.inf3", "oskel TARVO_1 (Tarvo 1)",
                     "  1/d.build.inf3", "addon extra-1 lazy", "addon extra-1"}),
            outline(catalogue));
  EXPECT_EQ((Strings{"oskel", "legacy"}), catalogue.getProduct("tarvo")->incompatible_with);

  // The order of reading, from the readers' log lines.
  const std::string text = log.text();
  std::vector<std::string::size_type> at;
  // The division operator binds tighter than the plus, so the path is formed first and then
  // appended to the text, which makes each element a std::string. The product lines and the addon
  // lines look different because two separate readers write them.
  for (const std::string& line :
       {"Try to read and parse " + source / "tarvo.inf3", "Try to read and parse " + source / "oskel.inf3",
        "DEBUG: BuildManager::parseAddon: " + source / "a/extra.inf3",
        "DEBUG: BuildManager::parseAddon: " + source / "a/more.inf3"}) {
    at.push_back(text.find(line));
    // Stops the test when a line is missing; otherwise npos, the largest possible value, would
    // enter the comparison of positions below.
    ASSERT_NE(std::string::npos, at.back()) << line;
  }
  EXPECT_TRUE(at[0] < at[1] && at[1] < at[2] && at[2] < at[3]);
}

TEST(CatalogueLoadingTest, MissingProductFileFailsWithTheFetchersError) {
  TempDir source;
  // Neither referenced file exists. That the error names tarvo.inf3 and not extra.inf3 again
  // follows from products being read before addons.
  writeFiles(source, {{"products.inf3",
                       "<vendors><vendor><products><product id=\"tarvo\" reference=\"t/tarvo.inf3\"/>"
                       "<addon id=\"extra\" reference=\"extra.inf3\"/></products></vendor></vendors>\n"}});
  const std::optional<error> e = Loader(source.path()).failure("");
  ASSERT_TRUE(e.has_value());
  // The full text is compared, so nothing may be wrapped around the fetcher's message. This
  // differs from an XML fault in a product file, which is reported with "Can't parse" and the
  // catalogue's path.
  EXPECT_EQ("The file " + source / "t/tarvo.inf3" + " was not found.\n", e->getText());
  EXPECT_EQ((std::vector<int>{4, 2, 1, 1}), codes(*e));
}

TEST(CatalogueLoadingTest, ProductFileAsCatalogueIsReadByItsOwnName) {
  LogTail log;
  // The source location names the file itself, so the loader passes "tarvo.inf3" as the catalogue
  // name. The same releases appear as in fixtureOutline, but their configs lack the "tarvo/"
  // prefix, and the other products and the addon are absent.
  const Loader loader(fixtureSource() + "/tarvo/tarvo.inf3");
  const BuildManager catalogue = loader.load();

  // The entry comes from the root's attributes; the config paths are
  // relative to the file's own directory, the top of this source.
  EXPECT_EQ((Strings{"tarvo TARVO_9_3_0 (Tarvo 9.3.0)", "  9.3.0/debian-12-x86_64.build.inf3",
                     "  9.3.0/centos-5-i386.build.inf3", "tarvo TARVO_9_5_4 (Tarvo 9.5.4)",
                     "  9.5.4/debian-12-x86_64.build.inf3", "  9.5.4/centos-5-i386.build.inf3",
                     "  9.5.4/freebsd-8-i386.build.inf3"}),
            outline(catalogue));
  EXPECT_EQ("Tarvo", catalogue.getProduct("tarvo")->name);
  EXPECT_NE(std::string::npos, log.text().find("BuildManager::BuildManager: source_filename=tarvo.inf3\n"));
  EXPECT_NE(std::string::npos,
            log.text().find("Try to read and parse " + fixtureSource() + "/tarvo/tarvo.inf3\n"));
}

// A single build description is enough for a catalogue: one product, one release and one build are
// made up from its attributes and its product element. What such a description does not supply,
// here product_site and details_url, stays empty.
TEST(CatalogueLoadingTest, BuildDescriptionAsCatalogueIsAPlaceholderCatalogue) {
  const Loader loader(fixtureSource() + "/tarvo/9.5.4/debian-12-x86_64.build.inf3");
  const BuildManager catalogue = loader.load();
  EXPECT_EQ((Strings{"tarvo TARVO_9_5_4 (Tarvo 9.5.4)", "  debian-12-x86_64.build.inf3"}),
            outline(catalogue));
  EXPECT_TRUE(catalogue.addons.empty());
  const Release& release = *catalogue.releases[0];
  const Product& product = *release.prod();
  EXPECT_EQ("Tarvo", product.name);
  EXPECT_EQ((std::vector<Product::KeyPackageGroup>{{"tarvo-core"}, {"tarvo-base"}}),
            product.keypackages());
  EXPECT_EQ(Strings{"TARVO-UPGRADE-1"}, product.upgrade_codes);
  EXPECT_EQ(Strings{"TARVO-PRODUCT-1"}, product.product_codes);
  EXPECT_EQ("", product.product_site);
  EXPECT_EQ("9.5.4", release.version.getVersion());
  EXPECT_EQ("8.6.0", release.upgrade_allowed_from.getVersion());
  EXPECT_EQ("", release.details_url);
  const Build& build = *release.builds[0];
  // Filled in this case because the data comes from the build description; a build read from a
  // product file has an empty os_release_name, as the product reader's test shows.
  EXPECT_EQ("bookworm", build.os_release_name);
  EXPECT_EQ("default", build.environment);
  // The description lies at the top of its own source, so there is no directory to prefix and the
  // config is the bare file name.
  EXPECT_EQ("", build.base_dir);
  EXPECT_FALSE(build.build_inf);
  EXPECT_EQ(catalogue.releases[0], build.release.lock());
}

TEST(CatalogueLoadingTest, PlaceholderCatalogueNamesTheProductByItsId) {
  const struct {
    const char* id;
    const char* name;
    const char* deprecated;
    // The product element below carries an id but no name, so the name shown has to be derived
    // from the id. Known ids get their own spelling, such as "oskel" to "OSKEL", while "backup"
    // comes back unchanged. The deprecated column runs alongside: "true" counts, and "TRUE", "yes"
    // and an empty value do not.
    bool isDeprecated;
  } cases[] = {{"tarvo", "Tarvo", "true", true},
               {"pagecrafter", "Pagecrafter", "TRUE", false},
               {"oskel", "OSKEL", "", false},
               {"Tarvo", "Tarvo", "yes", false},
               {"backup", "backup", "true", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TempDir source;
    writeFiles(source, {{"sub/one.build.inf3",
                         std::string("<build os_name=\"Linux\" os_vendor=\"CentOS\" os_version=\"5\" "
                                     "os_arch=\"i386\" environment=\"\" build_dir=\"b\" deprecated=\"") +
                             c.deprecated + "\"><product id=\"" + c.id +
                             "\"><release id=\"R\" name=\"N\" version=\"2.0\" upgrade_allowed_from=\"1.0\"/>"
                             "</product><component name=\"base\" description=\"d\"><kxtemplate name=\"k\"/>"
                             "</component></build>\n"}});
    // The location points into "sub", and the outline then shows the bare file name without that
    // directory.
    const BuildManager catalogue = Loader(source / "sub/one.build.inf3").load();
    EXPECT_EQ((Strings{std::string(c.id) + " R (N)", "  one.build.inf3"}), outline(catalogue));
    EXPECT_EQ(c.name, catalogue.releases[0]->prod()->name);
    EXPECT_EQ(c.isDeprecated, catalogue.releases[0]->builds[0]->deprecated);
  }
}

// ---- The installer-version check

class RequiredVersionTest : public ::testing::Test {
 protected:
  // Runs after the test body even when an ASSERT or an exception has cut it short, which the reset
  // at the end of the loop below cannot guarantee. record() is state shared beyond a single
  // catalogue.
  void TearDown() override { required_installer::record() = InstallerRequirement(); }
};

// Runs four catalogue roots against three demands, twelve loads in all. The three file texts are
// templates with a REQ marker at the place where a demand may stand, so a demand can be put into
// exactly one file per load.
TEST_F(RequiredVersionTest, EachCatalogueRootCanDemandANewerInstaller) {
  const std::string required = "<required_ziradizi version=\"VERSION\"/>";
  const std::string product =
      "<product id=\"tarvo\">REQ<keypackages><keypackage>tarvo-core</keypackage></keypackages>"
      "<release id=\"T\" name=\"T\" version=\"1\" upgrade_allowed_from=\"0.1\"><build os_name=\"Linux\" "
      "os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" config=\"d.build.inf3\"/></release></product>\n";
  const std::string build =
      "<build os_name=\"Linux\" os_vendor=\"Debian\" os_version=\"12\" os_arch=\"x86_64\" environment=\"\" "
      "build_dir=\"b\">REQ<product id=\"tarvo\"><release id=\"T\" name=\"T\" version=\"1\" "
      "upgrade_allowed_from=\"0.1\"/></product><component name=\"base\" description=\"d\">"
      "<kxtemplate name=\"k\"/></component></build>\n";
  const std::string list =
      "<vendors>REQ<vendor><products><product id=\"tarvo\" reference=\"tarvo.inf3\"/></products>"
      "</vendor></vendors>\n";
  // Takes the text by value, so the templates stay unchanged for the next round. An empty insert
  // simply removes the marker. A template without REQ would make replace() throw, since find()
  // would return npos.
  const auto with = [](std::string text, const std::string& insert) {
    return text.replace(text.find("REQ"), 3, insert);
  };
  const struct {
    const char* name;
    const char* fileName;  // the catalogue file given to the constructor
    // Where both flags are false, the demand goes into the build description; the loop recognizes
    // that row by its file name. A new root needs either one of the flags or a similar rule there.
    bool inList;           // the demand is in the product list
    bool inProduct;        // ... in the product file
  } roots[] = {{"product list", "products.inf3", true, false},
               {"product file named by the list", "products.inf3", false, true},
               {"product file as catalogue", "tarvo.inf3", false, true},
               {"build description as catalogue", "d.build.inf3", false, false}};
  const std::string wont =
      "Current ziradizi version '3.10.1', required = '3.10.2', but won't upgrade self due "
      "--disable-self-upgrade";
  const struct {
    const char* version;
    bool enabled;
    // The running version is 3.10.1, so 3.10.2 is a demand and 3.10.1 is met. With self-upgrade
    // switched off, the same demand leads to a log line instead of the exception.
    bool throws;
  } versions[] = {{"3.10.2", true, true}, {"3.10.1", true, false}, {"3.10.2", false, false}};

  for (const auto& root : roots) {
    for (const auto& v : versions) {
      SCOPED_TRACE(std::string(root.name) + " " + v.version + (v.enabled ? "" : " disabled"));
      std::string demand = required;
      demand.replace(demand.find("VERSION"), 7, v.version);
      const bool isBuild = std::string(root.fileName) == "d.build.inf3";
      TempDir source;
      // The three files are written in each round, and root.fileName decides which one loading
      // starts from. For "product file named by the list", the demand is met on the second step,
      // after products.inf3 has led to tarvo.inf3.
      writeFiles(source, {{"products.inf3", with(list, root.inList ? demand : "")},
                          {"tarvo.inf3", with(product, root.inProduct ? demand : "")},
                          {"d.build.inf3", with(build, isBuild ? demand : "")}});
      LogTail log;
      const Loader loader(source / root.fileName);
      bool thrown = false;
      try {
        const BuildManager catalogue = loader.load(v.enabled);
        // One release is right for all four roots: the list leads to the one in tarvo.inf3, that
        // file gives it directly, and the build description yields its placeholder release.
        EXPECT_EQ(1u, catalogue.releases.size()) << "reading goes on";
      } catch (const NeedSelfUpgrade&) {
        thrown = true;
      }
      EXPECT_EQ(v.throws, thrown);
      // Tying the log line to the switch alone works because the one row with self-upgrade off
      // also demands a newer version. A row with the switch off and 3.10.1 would need a different
      // expectation.
      EXPECT_EQ(!v.enabled, log.text().find(wont) != std::string::npos);
      // Cleared after each load so that a demand recorded for one root cannot influence the next
      // round.
      required_installer::record() = InstallerRequirement();
    }
  }
}

}  // namespace
