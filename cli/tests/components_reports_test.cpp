// The component, options and installation-types reports: exact text and XML
// bytes over component trees, settings and installation types built in code.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "catalogue/build.h"
#include "catalogue/build_manager.h"
#include "catalogue/inst_types.h"
#include "catalogue/product.h"
#include "catalogue/release.h"
#include "core/error.h"
#include "components/component_manager.h"
#include "components/param_manager.h"
#include "components/param_types.h"
#include "components/rk_group.h"
#include "core/tests/test_support.h"
#include "cli/components_reporter.h"
#include "cli/installation_types_reporter.h"
#include "cli/tests/report_fixture.h"
#include "messages/messages.h"
#include "services/options.h"
#include "services/reporter.h"

namespace {

using core_test::codes;
using core_test::thrown_error;

// The declaration ends without a line break, so the root element is expected right behind it on
// the same line.
const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

// Wraps a payload in the envelope of a successful XML run. The payload goes in verbatim, so
// callers pass markup that is already escaped, and the only line break is the one after the
// closing root tag.
std::string okDocument(const std::string& payload) {
  return std::string(kXmlHead) + "<ziradizi status=\"ok\">" + payload + "</ziradizi>\n";
}

// Text mode, no status prefix, English, fresh options over an empty home,
// without the options' own listing.
class ReportsTest : public report_test::ReportFixture {
 protected:
  // The options object is shared by the whole process. The base fixture's constructor has already
  // run here, so this value wins, and a test that wants the listing has to switch it back on in
  // its own body.
  ReportsTest() { Options::instance().showOptions = false; }

  // Gives the text only when put() returns normally. Tests that expect an exception keep a stream
  // of their own, since the partial output would be lost here with the local stream.
  static std::string print(const Reporter& report) {
    std::ostringstream out;
    report.put(out);
    return out.str();
  }
};

// A catalogue of releases and the component tree over their builds.
struct World {
  // Keyed by product id, so several releases of one product share a single Product object.
  std::map<std::string, boost::shared_ptr<Product> > products;
  BuildManager::ReleaseList releases;
  ComponentManager manager;

  // Hands back the build rather than the release, because components are created against builds.
  // The release stays reachable through the build's release.lock(), and the releases list holds a
  // strong reference to it. The order of calls becomes the order of the list.
  boost::shared_ptr<Build> release(const std::string& product, const std::string& id,
                                   const std::string& name, bool selected = true) {
    boost::shared_ptr<Product>& owner = products[product];
    // The lookup above inserts an empty pointer for an unknown id, so the first release of a
    // product creates it and later ones reuse it. The id serves as the name too.
    if (!owner) owner = boost::make_shared<Product>(product, product);
    auto r = boost::make_shared<Release>(owner, id, name, "1.0", "0");
    r->selected = selected;
    releases.push_back(r);
    auto build = boost::make_shared<Build>(r, "Linux", "Debian", "12", "i386", "", "", "b.inf3", "");
    // The link has to be made in both directions: the build got its release in the constructor,
    // and the release learns of the build only here.
    r->addBuild(build);
    return build;
  }

  // A component of the build with a computed status, not placed.
  RkComponent* make(const boost::shared_ptr<Build>& build, const std::string& name,
                    const std::string& description, unsigned status) {
    // The local shared pointer ends with this function, so the raw pointer returned below is
    // usable only because the manager keeps the component alive. It must not outlive the World.
    boost::shared_ptr<RkComponent> c = manager.createComponent(build, name, description, "", {});
    // Set by hand instead of being computed from versions or times. The expected outputs below
    // show the mapping: 1 is install, 2 is upgrade, 3 is up2date and 4 is error.
    c->status = status;
    return c.get();
  }
  // Creates a component and appends it to the root nodes, so the order of calls is the order in
  // which the reports list the components.
  RkComponent* top(const boost::shared_ptr<Build>& build, const std::string& name,
                   const std::string& description, unsigned status) {
    RkComponent* c = make(build, name, description, status);
    // The shared pointer must come from the manager. Wrapping the raw pointer in a new one would
    // create a second owner and delete the component twice.
    manager.nodes.push_back(manager.sharedComponent(c));
    return c;
  }
};

// The tree of the "tarvo" product as the command-line flow has it once the
// radio group "db" was shrunk to "dblite" and the lazy addon was loaded.
struct TarvoTree : World {
  // Initialised after the World base, whose maps and lists release() fills, and before
  // backupAddon, which takes its release from this build. Swapping the two members would read an
  // unset pointer.
  boost::shared_ptr<Build> tarvo = release("tarvo", "tarvo-1.0", "Tarvo 1.0");
  // The lazy addon's build, set to the release it fits.
  boost::shared_ptr<Build> backupAddon = boost::make_shared<Build>(tarvo->release.lock(), "Linux", "Debian", "", "i386",
                                                                   "", "", "backup.build.inf3", "");
  // Kept, like stats, so that a test can attach settings to it; the other components are reached
  // only through the tree.
  RkComponent* base;
  RkComponent* stats;

  TarvoTree() {
    // The order of these calls is part of the fixture: the golden text and the XML expectations
    // list the components in the same sequence.
    base = top(tarvo, "base", "Base files", 1);
    top(tarvo, "webmail", "Webmail", 3);
    top(tarvo, "spam", "Spam filter", 2);
    // Requirements are plain names, so "graphs" can be named here although it is created only on
    // the next line.
    top(tarvo, "logs", "Log collector", 1)->requiredNames = {"graphs"};
    top(tarvo, "graphs", "Graphs", 1);
    stats = top(tarvo, "stats", "Statistics", 1);
    stats->requiredNames = {"logs"};
    top(tarvo, "kmod", "Kernel module", 1);
    top(tarvo, "broken", "Never available", 4);
    // This build was never passed to addBuild(), yet the XML test expects the component under
    // tarvo-1.0, so it has to be matched through the release its build points to.
    top(backupAddon, "backup", "Backup", 1);
    // Reported as up2date although versions and times differ, because the status is given and not
    // derived. The distinct values reveal swapped attributes: 200 and 5.0-1 must come out as the
    // server's, 100 and 9.0 as the local ones.
    RkComponent* db = top(tarvo, "db", "Light database server", 3);
    db->installedVersion = "9.0";
    db->availableVersion = "5.0-1";
    db->installedTime = 100;
    db->availableTime = 200;
  }
};

// An expected output shared with the command-line runs.
std::string golden(const std::string& name) {
  return core_test::read_file(std::string(ZIRADIZI_CLI_GOLDEN) + "/" + name);
}

// The settings of "base" in the fixture's build description.
const char kBaseSettings[] = R"(<settings>
  <setting id="webroot" type="path" exists="false" default-value="/var/www/vhosts">
    <description>Directory where the panel keeps the web content of the hosted sites</description>
  </setting>
  <setting id="admin_email" type="email">
    <description>E-mail address of the panel's administrator, where the server's notices go</description>
  </setting>
  <setting id="admin_password" type="password" min-length="8">
    <description>Password of the panel's administrator account (at least 8 characters)</description>
  </setting>
  <setting id="api_key" type="string" behaviour="secure">
    <description>Key of the panel's update service, as your licence e-mail gives it</description>
  </setting>
  <setting id="use_ssl" type="boolean" default-value="true">
    <description>Serve the panel over HTTPS (yes or no)</description>
    <setting id="cert_dir" type="path" exists="false" default-value="/etc/ssl/zf">
      <description>Directory that holds the panel's SSL certificate and its key</description>
    </setting>
  </setting>
</settings>)";

// Parses a settings block and registers its settings for the owner. It returns void because the
// fatal assertion inside it requires that.
void declare(ParamManager& params, RkComponent* owner, const std::string& xml) {
  TiXmlDocument document;
  document.Parse(xml.c_str());
  // A failure leaves only this helper, not the calling test, which would carry on without the
  // settings. The XML is printed to show which block did not parse.
  ASSERT_FALSE(document.Error()) << xml;
  params.createSettings(owner, document.RootElement());
}

// ---------------------------------------------------------------------------
// Components, text form

TEST_F(ReportsTest, ComponentLinesInTreeOrder) {
  TarvoTree tree;
  ParamManager params(home());
  // The text form gets no catalogue: it walks the component tree, while the XML form below needs
  // the releases.
  ComponentsReporter report(nullptr, &tree.manager, &params);
  EXPECT_EQ(golden("show_components.txt"), print(report));
}

// The name is padded to 18 characters and never cut. "lite" gets 14 spaces, the 18-character name
// touches the bracket, and the 19-character one pushes it one column to the right.
TEST_F(ReportsTest, ComponentNameColumnAndGroups) {
  World world;
  boost::shared_ptr<Build> build = world.release("p", "p-1", "P");
  world.top(build, "exactly18charsname", "Long", 1);
  world.top(build, "a-name-of-twenty-ch", "Longer", 2);
  // Members of a radio group and of a subgroup print like any component;
  // the groups themselves print nothing.
  boost::shared_ptr<RkRadioGroup> radio(new RkRadioGroup("db", "Databases", build->release.lock()));
  // Members come from make() and not top(), which would also put them among the root nodes and so
  // list them a second time.
  radio->addComponent(world.make(build, "lite", "Lite", 1));
  radio->addComponent(world.make(build, "full", "Full", 3));
  world.manager.nodes.push_back(radio);
  boost::shared_ptr<RkSubGroup> sub(new RkSubGroup("extras", "Extras", build->release.lock()));
  sub->children.push_back(world.manager.sharedComponent(world.make(build, "x", "X", 4)));
  world.manager.nodes.push_back(sub);

  ParamManager params(home());
  ComponentsReporter report(nullptr, &world.manager, &params);
  EXPECT_EQ(
      "  exactly18charsname[install] - Long\n"
      "  a-name-of-twenty-ch[upgrade] - Longer\n"
      "  lite              [install] - Lite\n"
      "  full              [up2date] - Full\n"
      "  x                 [error] - X\n",
      print(report));
}

TEST_F(ReportsTest, TextFormNeedsTreeAndParameters) {
  TarvoTree tree;
  ParamManager params(home());
  const ComponentsReporter noTree(nullptr, nullptr, &params);
  const ComponentsReporter noParams(nullptr, &tree.manager, nullptr);
  for (const ComponentsReporter* report : {&noTree, &noParams}) {
    std::ostringstream out;
    // The lambda writes to the outer stream, so whatever was printed before the exception can
    // still be inspected.
    const auto e = thrown_error([&] { report->put(out); });
    ASSERT_TRUE(e);
    EXPECT_EQ(3, e->getClass());
    // Both pointers must be checked before the first component is written, otherwise a partial
    // listing would precede the error.
    EXPECT_EQ("", out.str());
  }
}

// ---------------------------------------------------------------------------
// Options

TEST_F(ReportsTest, OptionsFollowTheirComponentWithSecretsStarred) {
  TarvoTree tree;
  ParamManager params(home());
  declare(params, tree.base, kBaseSettings);
  // A setting of another component is never printed under "base".
  declare(params, tree.stats, R"(<settings><setting id="period" type="integer" default-value="5">
      <description>Period</description></setting></settings>)");
  // Indices follow the order of declaration, from 0: webroot, admin_email, admin_password,
  // api_key. The value has 9 characters and so meets the minimum length of 8.
  ASSERT_TRUE(params.params[2]->setValue("Secret123"));
  // A plain string setting, starred because of its secure behaviour and not because of its type.
  ASSERT_TRUE(params.params[3]->setValue("Zk3yQ"));
  Options::instance().showOptions = true;

  std::string expected = golden("show_components.txt");
  const std::string baseOptions = golden("show_options_base.txt");
  const std::string statsOptions =
      "    Option: period - Period\n"
      "      Default: 5\n";
  // Inserting before the next component's line puts the options right behind their own component.
  // The second position is searched only after the first insertion, so the shift does no harm. If
  // a marker were absent, insert() would throw std::out_of_range.
  expected.insert(expected.find("  webmail "), baseOptions);
  expected.insert(expected.find("  kmod "), statsOptions);

  ComponentsReporter report(nullptr, &tree.manager, &params);
  const std::string text = print(report);
  EXPECT_EQ(expected, text);
  // The comparison above would also pass if the golden file itself held the secret; these two
  // checks would not.
  EXPECT_EQ(std::string::npos, text.find("Secret123"));
  EXPECT_EQ(std::string::npos, text.find("Zk3yQ"));
}

TEST_F(ReportsTest, OptionKindsAndBranches) {
  World world;
  boost::shared_ptr<Build> build = world.release("p", "p-1", "P");
  RkComponent* owner = world.top(build, "c", "C", 1);
  ParamManager params(home());
  // Each entry covers one rule of the listing: the hidden setting gives no line despite its
  // default, false is shown as "no", a password default is starred, and a group prints a heading
  // with its settings two columns deeper.
  declare(params, owner, R"(<settings>
    <setting id="mode" type="enum" default-value="fast"><description>Mode</description>
      <choice id="fast"><name>Fast mode</name>
        <setting id="threads" type="integer"><description>Threads</description></setting>
      </choice>
      <choice id="slow"><name>Slow mode</name></choice>
    </setting>
    <setting id="secret" type="hidden" default-value="h"><description>Hidden</description></setting>
    <setting id="off" type="boolean" default-value="false"><description>Off</description></setting>
    <setting id="pw" type="password" default-value="abc"><description>Password</description></setting>
    <group><description>Network</description>
      <setting id="host" type="string"><description>Host</description></setting>
    </group>
  </settings>)");
  // Leaves "threads" without a value, which makes the branch incomplete. With a value set, the
  // listing shows "Current" and no "Default" line, although the default is the same word.
  ASSERT_TRUE(params.params[0]->setValue("fast"));
  Options::instance().showOptions = true;

  ComponentsReporter report(nullptr, &world.manager, &params);
  // "mode" is set but its branch is incomplete: only its own value counts
  // for the value line, and the walk shows the branch of its value.
  EXPECT_EQ(
      "  c                 [install] - C\n"
      "    Option: mode - Mode\n"
      "      fast - Fast mode\n"
      "      slow - Slow mode\n"
      "      Current: fast\n"
      "    For variant 'fast' following sub-options available:\n"
      "      Option: threads - Threads\n"
      "    Option: off - Off\n"
      "      Default: no\n"
      "    Option: pw - Password\n"
      "      Default: ***\n"
      "    === Network ===\n"
      "      Option: host - Host\n",
      print(report));
}

TEST_F(ReportsTest, BooleanOutsideTrueAndFalseIsLine77) {
  World world;
  boost::shared_ptr<Build> build = world.release("p", "p-1", "P");
  RkComponent* owner = world.top(build, "c", "C", 1);
  ParamManager params(home());
  declare(params, owner, R"(<settings><setting id="b" type="boolean" default-value="maybe">
      <description>B</description></setting></settings>)");
  Options::instance().showOptions = true;

  ComponentsReporter report(nullptr, &world.manager, &params);
  std::ostringstream out;
  const auto e = thrown_error([&] { report.put(out); });
  ASSERT_TRUE(e);
  // The line number is part of the fixed message text, so it is compared literally. Only the last
  // message is examined.
  EXPECT_EQ("An internal error occured in ravel-kit, rev.303666 ComponentsReporter, line 77.",
            e->getMessages().back());
  // What was written before stays on the stream.
  EXPECT_EQ("  c                 [install] - C\n    Option: b - B\n", out.str());
}

// ---------------------------------------------------------------------------
// Components, XML form

TEST_F(ReportsTest, ComponentsXmlPerSelectedRelease) {
  TarvoTree tree;
  // A second product: one release not selected, one selected without
  // components; attributes that only some components carry.
  boost::shared_ptr<Build> other = tree.release("other", "other-2", "Other 2", false);
  tree.top(other, "hidden", "Not reported", 1);
  tree.release("empty", "empty-1", "Empty 1");
  // The ampersand and the quotes make this the one component whose description needs escaping.
  RkComponent* legacy = tree.top(tree.tarvo, "old", "Old & \"legacy\"", 3);
  legacy->legacy = true;
  legacy->isComponent1 = true;
  legacy->required = true;
  // Hardwired names are expected before required ones in the dependency list, each with its own
  // type.
  legacy->hardwiredWith = {"base", "spam"};
  legacy->requiredNames = {"db"};
  ParamManager params(home());
  Reporter::xml_output = true;

  // Created after the last release() call, so that the list it receives is complete.
  BuildManager catalogue(tree.releases);
  ComponentsReporter report(&catalogue, &tree.manager, &params);
  std::string components;
  // Builds the element of an ordinary component. The times and versions arguments each fill two
  // attributes by closing the first quote themselves: 200" localbuildtime="100 yields
  // serverbuildtime 200 and localbuildtime 100. Text and dependencies are inserted unescaped.
  const auto plain = [](const std::string& id, const std::string& action, const std::string& text,
                        const std::string& dependencies, const std::string& times = "0\" localbuildtime=\"0",
                        const std::string& versions = "\" localversion=\"") {
    return "<component id=\"" + id + "\" action=\"" + action + "\" serverbuildtime=\"" + times +
           "\" serverversion=\"" + versions + "\" kernelupdate=\"false\"><description>" + text +
           "</description>" + (dependencies.empty() ? "<dependencies />" : "<dependencies>" + dependencies + "</dependencies>") +
           "</component>";
  };
  components += plain("base", "install", "Base files", "");
  components += plain("webmail", "up2date", "Webmail", "");
  components += plain("spam", "upgrade", "Spam filter", "");
  components += plain("logs", "install", "Log collector", "<dependency id=\"graphs\" type=\"required\" />");
  components += plain("graphs", "install", "Graphs", "");
  components += plain("stats", "install", "Statistics", "<dependency id=\"logs\" type=\"required\" />");
  components += plain("kmod", "install", "Kernel module", "");
  components += plain("broken", "error", "Never available", "");
  components += plain("backup", "install", "Backup", "");
  components += plain("db", "up2date", "Light database server", "", "200\" localbuildtime=\"100",
                      "5.0-1\" localversion=\"9.0");
  // Written out because the helper cannot express it: another element name, "legacy" as the first
  // attribute and "required" as the last.
  components +=
      "<component_1 legacy=\"true\" id=\"old\" action=\"up2date\" serverbuildtime=\"0\" localbuildtime=\"0\" "
      "serverversion=\"\" localversion=\"\" kernelupdate=\"false\" required=\"true\">"
      "<description>Old &amp; &quot;legacy&quot;</description><dependencies>"
      "<dependency id=\"base\" type=\"hardwired\" /><dependency id=\"spam\" type=\"hardwired\" />"
      "<dependency id=\"db\" type=\"required\" /></dependencies></component_1>";
  // Releases appear in the order they were added. The unselected one is left out entirely, while
  // the selected one without components still gets an empty components element.
  EXPECT_EQ(okDocument("<releases><release id=\"tarvo-1.0\"><description>Tarvo 1.0</description><components>" +
                       components +
                       "</components></release><release id=\"empty-1\"><description>Empty 1</description>"
                       "<components /></release></releases>"),
            print(report));
}

TEST_F(ReportsTest, ComponentsXmlRefusesShowOptions) {
  TarvoTree tree;
  ParamManager params(home());
  Reporter::xml_output = true;
  Options::instance().showOptions = true;
  BuildManager catalogue(tree.releases);
  ComponentsReporter report(&catalogue, &tree.manager, &params);

  std::ostringstream out;
  const auto e = thrown_error([&] { report.put(out); });
  ASSERT_TRUE(e);
  EXPECT_EQ((std::vector<int>{3, 1, 1, 3}), codes(*e));
  EXPECT_EQ(std::string("internal"), e->getClassName());
  ASSERT_EQ(1u, e->getMessages().size());
  EXPECT_EQ("ComponentsReporter: --show-options with --enable-xml-output is not implemented.",
            e->getMessages().front());
  // The refusal must come before the XML head is written, or the stream would hold a broken
  // document.
  EXPECT_EQ("", out.str());

  // Without a component of a selected release there is nothing to refuse.
  tree.releases.front()->selected = false;
  // XML output and showOptions are both still on, so the selection alone makes the difference
  // between the error and the empty document.
  BuildManager unselected(tree.releases);
  ComponentsReporter empty(&unselected, &tree.manager, &params);
  EXPECT_EQ(okDocument("<releases />"), print(empty));
}

// ---------------------------------------------------------------------------
// Installation types

InstTypesData::type_t type(const std::string& name, const std::string& description) {
  InstTypesData::type_t t;
  t.name = name;
  t.description = description;
  return t;
}

InstTypesData::product_t product(const std::string& id, const std::string& name,
                                 const std::vector<InstTypesData::type_t>& types) {
  InstTypesData::product_t p;
  p.id = id;
  p.name = name;
  p.types = types;
  return p;
}

// Built during static initialisation, before any test runs; the helpers they call depend on no
// other global object.
const InstTypesData::type_t kFull = type("Full", "Install all components.");
const InstTypesData::type_t kCustom =
    type("Custom", "Custom components selection. Recommended only for experienced users.");

TEST_F(ReportsTest, InstallationTypesTextAndXml) {
  // The text is the complete output, whereas the payload is only the part inside the envelope. The
  // golden XML file must therefore contain neither the head nor the root element, nor a line break
  // at its end.
  struct Case {
    const char* what;
    std::vector<InstTypesData::product_t> products;
    std::string text;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {"one product",
       {product("tarvo", "Tarvo", {type("Typical", "Typical set"), kFull, kCustom})},
       golden("show_installation_types.txt"),
       golden("show_installation_types.xml")},
      {"two products, one without types",
       {product("a", "A & B", {kFull}), product("b", "Bee", {})},
       "Installation types for A & B:\n"
       "    Full - Install all components.\n"
       "Installation types for Bee:\n",
       "<products><product id=\"a\" name=\"A &amp; B\"><installation_types><type name=\"Full\" "
       "description=\"Install all components.\" /></installation_types></product><product id=\"b\" "
       "name=\"Bee\"><installation_types /></product></products>"},
  };
  for (const Case& c : cases) {
    ComponentManager manager;
    manager.instTypes.products = c.products;
    // One reporter serves both forms, so the output mode has to be read when put() runs and not
    // when the object is constructed.
    InstallationTypesReporter report(&manager);
    // Needed on each pass, because the previous case leaves the static flag on XML.
    Reporter::xml_output = false;
    EXPECT_EQ(c.text, print(report)) << c.what;
    Reporter::xml_output = true;
    EXPECT_EQ(okDocument(c.payload), print(report)) << c.what;
  }
}

// A manager without any product in its installation types must raise the same error in both output
// modes, with nothing written, not even an XML head.
TEST_F(ReportsTest, InstallationTypesOfInstalledProductsOnly) {
  ComponentManager manager;
  InstallationTypesReporter report(&manager);
  for (bool xml : {false, true}) {
    Reporter::xml_output = xml;
    std::ostringstream out;
    const auto e = thrown_error([&] { report.put(out); });
    ASSERT_TRUE(e) << xml;
    EXPECT_EQ((std::vector<int>{2, 1, 1, 1}), codes(*e));
    ASSERT_EQ(1u, e->getMessages().size());
    EXPECT_EQ("Installation types may be showed only for no yet installed products.\n",
              e->getMessages().front());
    EXPECT_EQ("", out.str());
  }
  // A null manager must raise an error as well. The loop ended with XML on, so this runs in that
  // mode, and neither codes nor text are checked.
  InstallationTypesReporter nothing(nullptr);
  std::ostringstream out;
  EXPECT_TRUE(thrown_error([&] { nothing.put(out); }));
}

}  // namespace
