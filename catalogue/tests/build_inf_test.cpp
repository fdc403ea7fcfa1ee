// The build description reader: a complete description read into the record,
// the components, groups and installation types case by case, and the broken
// variants with their exact errors.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "catalogue/build_inf_file.h"
#include "catalogue/required_installer.h"
#include "core/error.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "packages/package.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::catalogue;

// The configuration name handed to the reader beside the real path. No file of this name is
// written; it only shows up in `config` and in messages such as "err_binf3_comps", which lets the
// tests tell the name and the path apart.
const char kConfig[] = "9.5.4/debian-12-x86_64.build.inf3";

// A package element of the given file with placeholder checksum and sizes.
std::string pkg(const std::string& name, const std::string& file, const std::string& inner = "") {
  // The attributes are complete, so a test that passes an unusual file name fails on that name
  // alone and not on a missing attribute.
  return "<package name=\"" + name + "\" version=\"1.0\" release=\"2\" arch=\"x86_64\" file=\"" +
         file + "\" md5=\"0123456789abcdef0123456789abcdef\" size=\"10\" buildtime=\"5\">" + inner +
         "</package>";
}

// A build root with the required attributes, `extra` attributes and `body`.
std::string build(const std::string& body, const std::string& extra = "",
                  const std::string& vendor = "Debian") {
  return "<?xml version=\"1.0\"?>\n<build os_name=\"Linux\" os_vendor=\"" + vendor +
         "\" os_version=\"12\" os_arch=\"x86_64\" environment=\"default\" build_dir=\"debian-12\" " +
         extra + ">\n" + body + "\n</build>\n";
}

// The smallest component the reader keeps: one key package is enough. Cases about other sections
// include it because a description left without components fails with "err_binf3_comps", which
// would hide the fault under test.
const std::string kBase =
    "<component name=\"base\" description=\"Base\"><keypackages><keypackage name=\"tarvo-core\"/>"
    "</keypackages></component>";

// Gives each test its own directory and one way to put a description on disk. The tests share no
// files, but within one test the calls of write() share a single file.
class BuildInfTest : public ::testing::Test {
 protected:
  // The name is fixed, so a second call in the same test replaces the earlier description. A test
  // has to finish reading one description before it writes the next.
  std::string write(const std::string& xml) {
    const std::string path = dir / "desc.build.inf3";
    core_test::write_file(path, xml);
    return path;
  }

  TempDir dir;
};

// Mixes ordinary sections with edge cases: repeated keys, elements without a name, a wrongly
// capitalised tag, a second section of the same kind and a component that gets dropped. Three
// tests read it, so a change here has to be followed in the expected values of all three. The text
// opens with the declaration straight after the bracket because XML allows nothing before it.
const char kComplete[] = R"(<?xml version="1.0"?>
<build os_name="Linux" os_vendor="Debian" os_version="12" os_arch="x86_64" environment="default"
       os_release_name="bookworm" kx-template-prefix="pre" kx-template-suffix="suf" deprecated="no"
       repodata="yes" build_dir="debian-12" headers_file="headers.xml" send_feedback="true"
       apt_repository="http://apt.example/" apt_source="main" ports_file="ignored.tgz">
  <yum source="yumsrc" minimal_version="3.2"/>
  <product id="tarvo">
    <keypackages><keypackage>tarvo-core</keypackage><keypackage>tarvo-engine</keypackage>
      <upgrade_code>UC-1</upgrade_code><product_code>PC-1</product_code></keypackages>
    <keypackages><upgrade_code>UC-2</upgrade_code></keypackages>
    <release id="TARVO_9_5_4" name="Tarvo 9.5.4" version="9.5.4" upgrade_allowed_from="8.6.0"
             parameters_file="params.xml"/>
  </product>
  <component name="base" description="Base" environment="vz" legacy="true">
    <bootstrapper><package name="boot" version="1" release="" arch="all" file="boot.sh"
      md5="0123456789abcdef0123456789abcdef" size="1" buildtime="1"/><step/></bootstrapper>
    <keypackages><keypackage name="tarvo-core"/><nokeypackage name="tarvo-old"/></keypackages>
    <keypackages><nokeypackage name="tarvo-lite"/></keypackages>
    <expackages><expackage name="ex1"/><expackage/></expackages>
    <rmpackages><rmpackage name="rm1"/></rmpackages>
    <kxtemplate name="kx1"/>
    <hardwired_with>web</hardwired_with>
    <requires>db</requires><requires><x/></requires><requires>mail<!-- c -->more</requires>
    <package name="tarvo-core" version="9.5.4" release="1" arch="x86_64" file="tarvo-core.deb"
      md5="0123456789abcdef0123456789abcdef" size="10" buildtime="5"><settings id="first"/></package>
    <package name="tarvo-ui" version="9.5.4" release="1" arch="x86_64" file="tarvo-ui.deb"
      md5="0123456789abcdef0123456789abcdef" size="10" buildtime="5"><settings id="second"/></package>
    <comp_ports_options><port name="nginx"><option name="SSL" value="on"/><option name="SSL" value="off"/>
      <option value="v"/></port><port><option name="A" value="1"/></port></comp_ports_options>
  </component>
  <component_1 name="web" description=""><kxtemplate name="kx-web"/></component_1>
  <Component name="ignored" description="x"><kxtemplate name="k"/></Component>
  <component name="dropped" description="d"><bootstrapper/></component>
  <include config="other.build.inf3"/>
  <installation_types>
    <type name="Typical" description="Usual set"><component>base</component><component>web</component></type>
    <type><component>base</component></type>
  </installation_types>
  <installation_types><type name="second section"><component>x</component></type></installation_types>
  <component_groups>
    <group name="servers" description="Servers" type="radio">
      <component name="apache" default="true"/><component name="nginx" default="true"/>
      <component name="lighttpd" default="TRUE"/>
      <switch_rules><allow from="apache" to="nginx"/><allow/></switch_rules>
      <group name="inner"><component name="mod"/><group name="deeper"/></group>
    </group>
    <group type="Radio"><switch_rules/></group>
  </component_groups>
  <diskspace><directory_use path="/opt" value="500M"/><directory_use path="/var" value="1"/>
    <directory_use path="/opt" value="1024G"/><directory_use path="/usr" value=" -2x"/></diskspace>
  <updates updates_dir="updates" headers_file="uh.xml">
    <package name="upd" version="1" release="1" arch="x86_64" file="upd.deb"
      md5="0123456789abcdef0123456789abcdef" size="1" buildtime="1"/>
    <package name="nginx"><option name="HTTP2" value="yes"/></package>
    <package name="nginx"><option name="SSL" value="yes"/><option name="SSL" value="no"/></package>
  </updates>
  <thirdparty thirdparty_dir="3rd" headers_file="th.xml">
    <package name="tp" version="2" release="" arch="x86_64" file="tp.rpm"
      md5="0123456789abcdef0123456789abcdef" size="1" buildtime="1"/>
  </thirdparty>
  <removable_packages><package name="r1"/><package name="r1"/></removable_packages>
  <force_remove_packages><package name="f1"/><package/></force_remove_packages>
  <preferred_packages><package name="p1"/></preferred_packages>
  <ports freebsd-ports-date="2020"><archive filename="a.tgz"/></ports>
</build>
)";

TEST_F(BuildInfTest, CompleteDescriptionFillsEveryMember) {
  // Opened before the reader runs, because the lines checked at the end are logged while the
  // constructor works.
  LogTail log;
  const std::string path = write(kComplete);
  BuildInfFile file(path, kConfig);

  EXPECT_EQ(file.config, kConfig);
  EXPECT_EQ(file.os_name, "Linux");
  EXPECT_EQ(file.os_vendor, "Debian");
  EXPECT_EQ(file.os_release_name, "bookworm");
  EXPECT_EQ(file.kx_template_prefix, "pre");
  EXPECT_EQ(file.kx_template_suffix, "suf");
  EXPECT_EQ(file.deprecated, "no");
  // The two flags are spelled differently on purpose: repodata is set by "yes", send_feedback here
  // by "true". OptionalSectionsAndFlags shows that repodata="true" does not count.
  EXPECT_TRUE(file.repodata);
  EXPECT_TRUE(file.send_feedback);
  EXPECT_EQ(file.build_dir, "debian-12");
  EXPECT_EQ(file.headers_file, "headers.xml");
  EXPECT_EQ(file.apt_repository, "http://apt.example/");
  EXPECT_EQ(file.apt_source, "main");
  // These two come from the nested yum element, not from attributes of the build tag as the apt
  // values do.
  EXPECT_EQ(file.yum_source, "yumsrc");
  EXPECT_EQ(file.yum_minimal_version, "3.2");

  EXPECT_EQ(file.product_id, "tarvo");
  // Each keypackages element gives one set, even without a key package in it: the second holds
  // only an upgrade code and becomes an empty set. The codes themselves go into flat lists across
  // both elements.
  EXPECT_EQ(file.product_keypackages,
            (std::vector<std::vector<std::string>>{{"tarvo-core", "tarvo-engine"}, {}}));
  EXPECT_EQ(file.upgrade_codes, (std::vector<std::string>{"UC-1", "UC-2"}));
  EXPECT_EQ(file.product_codes, (std::vector<std::string>{"PC-1"}));
  EXPECT_EQ(file.release_id, "TARVO_9_5_4");
  EXPECT_EQ(file.release_name, "Tarvo 9.5.4");
  EXPECT_EQ(file.release_version, "9.5.4");
  EXPECT_EQ(file.upgrade_allowed_from, "8.6.0");
  EXPECT_EQ(file.parameters_file, "params.xml");

  // base, web and the include; "Component" is not a component and "dropped"
  // has nothing but a bootstrapper.
  ASSERT_EQ(file.components.size(), 3u);
  // The size check above is an ASSERT, so the test stops before it indexes a list that is too
  // short. The components keep the order of the document.
  const BuildInfFile::component_t& base = *file.components[0];
  EXPECT_EQ(base.name, "base");
  EXPECT_EQ(base.description, "Base");
  EXPECT_EQ(base.environment, "vz");
  EXPECT_TRUE(base.legacy);
  EXPECT_FALSE(base.component_1);
  // One set for each keypackages element, with keypackage names under `present` and nokeypackage
  // names under `absent`. The second set names only an absent package, which is enough for it to
  // be accepted.
  ASSERT_EQ(base.keypackage_sets.size(), 2u);
  EXPECT_EQ(base.keypackage_sets[0].present, std::vector<std::string>{"tarvo-core"});
  EXPECT_EQ(base.keypackage_sets[0].absent, std::vector<std::string>{"tarvo-old"});
  EXPECT_TRUE(base.keypackage_sets[1].present.empty());
  EXPECT_EQ(base.keypackage_sets[1].absent, std::vector<std::string>{"tarvo-lite"});
  // An expackage without a name is kept as an empty text, whereas a kxtemplate or nokeypackage
  // without one is an error in the broken cases.
  EXPECT_EQ(base.expackages, (std::vector<std::string>{"ex1", ""}));
  EXPECT_EQ(base.rmpackages, std::vector<std::string>{"rm1"});
  EXPECT_EQ(base.kx_templates, std::vector<std::string>{"kx1"});
  EXPECT_EQ(base.hardwired_with, std::vector<std::string>{"web"});
  // Three elements give two entries. The one that holds only a child element has no text and is
  // skipped, and of the one split by a comment just the text before the comment is taken.
  EXPECT_EQ(base.requires, (std::vector<std::string>{"db", "mail"}));
  ASSERT_EQ(base.packages.size(), 2u);
  EXPECT_STREQ(base.packages[0]->getName(), "tarvo-core");
  // The type letter follows the section a package was read from: 'b' for component and
  // bootstrapper packages, 'u' for updates and 't' for third-party ones.
  EXPECT_EQ(base.packages[0]->getType(), 'b');
  EXPECT_EQ(base.packages[1]->getFilename(), "tarvo-ui.deb");
  ASSERT_NE(base.settings, nullptr);
  // Both packages of the component carry a settings element, but the component has room for one,
  // so the later replaces the earlier.
  EXPECT_STREQ(base.settings->Attribute("id"), "second");
  ASSERT_NE(base.bootstrapper, nullptr);
  // The bootstrapper is kept as an XML element with its children, so steps that are not packages
  // survive. Its packages are also turned into objects in a list of their own, apart from
  // base.packages.
  EXPECT_NE(base.bootstrapper->FirstChildElement("step"), nullptr);
  ASSERT_EQ(base.bootstrapper_packages.size(), 1u);
  EXPECT_EQ(base.bootstrapper_packages[0]->getType(), 'b');
  EXPECT_EQ(base.bootstrapper_packages[0]->getFilename(), "boot.sh");
  using Options = std::map<std::string, std::map<std::string, std::string>>;
  // A repeated option keeps its last value, so SSL goes from "on" to "off". An option or a port
  // without a name is filed under the empty text instead of being refused.
  EXPECT_EQ(base.port_options,
            (Options{{"nginx", {{"SSL", "off"}, {"", "v"}}}, {"", {{"A", "1"}}}}));

  const BuildInfFile::component_t& web = *file.components[1];
  EXPECT_EQ(web.name, "web");
  // The description attribute is present but empty, so the reader puts in a text made from the
  // name. A component with no such attribute at all is an error in the broken cases.
  EXPECT_EQ(web.description, "web (description empty)");
  EXPECT_TRUE(web.component_1);
  EXPECT_FALSE(web.legacy);
  // Both pointers are null when the component has no such element, so users have to test them
  // before use.
  EXPECT_EQ(web.settings, nullptr);
  EXPECT_EQ(web.bootstrapper, nullptr);

  const BuildInfFile::component_t& include = *file.components[2];
  // An include takes a place in the component list under this fixed name, and its description
  // carries the configuration it refers to. The included file does not exist here, so reading the
  // description does not need it.
  EXPECT_EQ(include.name, "dummy_component_name_for_include");
  EXPECT_EQ(include.description, "other.build.inf3");
  EXPECT_TRUE(include.packages.empty());

  // The document has two installation_types sections, and the two types expected here both come
  // from the first. The type named "second section" is not read.
  ASSERT_EQ(file.installation_types.size(), 2u);
  EXPECT_EQ(file.installation_types[0].name, "Typical");
  EXPECT_EQ(file.installation_types[0].description, "Usual set");
  EXPECT_EQ(file.installation_types[0].components, (std::vector<std::string>{"base", "web"}));
  // A type needs no name, but it does need at least one component, as the broken cases show.
  EXPECT_EQ(file.installation_types[1].name, "");
  EXPECT_EQ(file.installation_types[1].components, std::vector<std::string>{"base"});

  ASSERT_EQ(file.component_groups.size(), 2u);
  const BuildInfFile::group_t& servers = file.component_groups[0];
  EXPECT_EQ(servers.name, "servers");
  EXPECT_EQ(servers.description, "Servers");
  EXPECT_TRUE(servers.radio);
  // Both apache and nginx are marked as default, and the later one wins. lighttpd comes after
  // them, but "TRUE" is not the exact value "true" and leaves the choice as it was.
  EXPECT_EQ(servers.default_component, "nginx");
  EXPECT_EQ(servers.components, (std::vector<std::string>{"apache", "nginx", "lighttpd"}));
  EXPECT_TRUE(servers.has_switch_rules);
  // An allow element without attributes still adds a rule, with both ends empty.
  EXPECT_EQ(servers.switch_rules,
            (std::vector<std::pair<std::string, std::string>>{{"apache", "nginx"}, {"", ""}}));
  ASSERT_EQ(servers.subgroups.size(), 1u);
  EXPECT_EQ(servers.subgroups[0].name, "inner");
  // The flag tells a group without a switch_rules element from one whose element is empty. The
  // inner group has none; the second top-level group has an empty one, so its flag is true while
  // its list has no rules.
  EXPECT_FALSE(servers.subgroups[0].has_switch_rules);
  EXPECT_EQ(servers.subgroups[0].components, std::vector<std::string>{"mod"});
  // Groups nest: this is the third level, reached through servers and inner.
  ASSERT_EQ(servers.subgroups[0].subgroups.size(), 1u);
  EXPECT_EQ(servers.subgroups[0].subgroups[0].name, "deeper");
  const BuildInfFile::group_t& plain = file.component_groups[1];
  // The type is compared exactly, so "Radio" with a capital does not make a radio group.
  EXPECT_FALSE(plain.radio);
  EXPECT_TRUE(plain.has_switch_rules);
  EXPECT_TRUE(plain.switch_rules.empty());
  EXPECT_EQ(plain.default_component, "");

  // A plain number and one ending in G are both multiplied by 1024: 1024G gives 1024 * 1024 =
  // 1048576, and 1 gives 1024. /opt is listed twice and the later value replaces the 500M. For
  // /usr the leading space and the trailing "x" are passed over, and -2 gives -2048.
  EXPECT_EQ(file.diskspace, (std::map<std::string, int>{
                                {"/opt", 1048576}, {"/var", 1024}, {"/usr", -2048}}));

  EXPECT_EQ(file.updates_dir, "updates");
  EXPECT_EQ(file.updates_headers_file, "uh.xml");
  // Of the three package elements in the updates section only "upd" has a file attribute. The two
  // without one are read as port options instead.
  ASSERT_EQ(file.update_packages.size(), 1u);
  EXPECT_STREQ(file.update_packages[0]->getName(), "upd");
  EXPECT_EQ(file.update_packages[0]->getType(), 'u');
  // The second nginx element replaces all the options of the first, so HTTP2 is gone and not
  // merged in. Within the second, the last SSL value wins.
  EXPECT_EQ(file.ports.options, (Options{{"nginx", {{"SSL", "no"}}}}));
  EXPECT_EQ(file.thirdparty_dir, "3rd");
  EXPECT_EQ(file.thirdparty_headers_file, "th.xml");
  ASSERT_EQ(file.thirdparty_packages.size(), 1u);
  EXPECT_EQ(file.thirdparty_packages[0]->getType(), 't');
  // Duplicates stay in the list. A nameless entry is an error in this section, but in
  // force_remove_packages, checked next, it is kept as an empty text.
  EXPECT_EQ(file.removable_packages, (std::vector<std::string>{"r1", "r1"}));
  EXPECT_EQ(file.force_remove_packages, (std::vector<std::string>{"f1", ""}));
  EXPECT_EQ(file.preferred_packages, std::vector<std::string>{"p1"});
  // Not a FreeBSD build: neither "ports_file" nor "ports" is read.
  EXPECT_TRUE(file.ports.archives.empty());
  EXPECT_EQ(file.ports.date, "");

  // Taken once, after the constructor has returned, so it holds the lines of the whole read. The
  // bootstrapper lines below are searched as one text, which also checks that they follow each
  // other directly.
  const std::string text = log.text();
  EXPECT_NE(text.find("Load and parse component list from " + path + "\n"), std::string::npos);
  EXPECT_NE(text.find("DEBUG: release TARVO_9_5_4 have facilities for install/update and use yum.\n"),
            std::string::npos);
  EXPECT_NE(text.find("Warning: component dropped have no build or keypackages, ignore.\n"),
            std::string::npos);
  EXPECT_NE(text.find("parse bootstrapper for component base\n add package boot.sh\n"
                      "1 build packages added\n"),
            std::string::npos);
  // A value with trailing text after its number is read, not warned about.
  EXPECT_EQ(text.find("Warning: bad 'directory_use'"), std::string::npos);
}

// ---- Broken descriptions: each row a short variant and the exact error.

struct BrokenCase {
  // Names the row in failure output, since all rows run inside one test.
  const char* label;
  std::string xml;
  // The newest message; "@" stands for the description's path.
  std::string message;
  // The codes expected from core_test::codes(), compared in full and in order.
  std::vector<int> codes;
  std::string logLine;  // a line the reader must have logged, or ""
};

// Puts the real path in place of each "@", because the path is known only once the row's
// description has been written. The search goes on behind the inserted path: an "@" inside the
// path itself would otherwise be replaced again without end.
std::string withPath(std::string text, const std::string& path) {
  for (std::string::size_type at = text.find('@'); at != std::string::npos;
       at = text.find('@', at + path.size())) {
    text.replace(at, 1, path);
  }
  return text;
}

// Takes the wording from a freshly built internal_error, so the rows need only the number. That
// number has to equal the one the reader passes at the point of failure, and it changes together
// with the reader.
std::string internalText(int line) {
  return internal_error("BuildInfFile", line).getMessages().back();
}

TEST_F(BuildInfTest, BrokenDescriptionsFailWithTheirExactError) {
  // Added to faults found inside the sections. Faults of the root element, of its required
  // attributes, of the yum element and of the FreeBSD ports come without it, so its absence in a
  // row is part of the expectation.
  const std::string suffix = ". Error while parse @";
  // The codes of most rows. A file that cannot be made into a package gives zeros instead, and the
  // two internal errors begin with 3.
  const std::vector<int> file{1, 1, 1, 3};
  // Each row breaks one thing and leaves the rest valid, so the message can come from one cause
  // only. Rows about components leave out kBase, as its valid component would keep the list from
  // being empty. The installation type with an empty CDATA section has a text node, but an empty
  // one: it gets past the "Text node not found" fault of the next test and ends in an internal
  // error.
  const std::vector<BrokenCase> cases = {
      {"no root element", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n",
       catalogue("err_inf3_root", "@"), file, ""},
      {"wrong root", "<product id=\"x\"/>", catalogue("err_binf3_build", "@"), file, ""},
      {"missing os_arch",
       "<build os_name=\"L\" os_vendor=\"D\" os_version=\"1\" environment=\"e\" build_dir=\"b\">" +
           kBase + "</build>",
       catalogue("err_missing_attr", "os_arch"), file, ""},
      {"missing build_dir",
       "<build os_name=\"L\" os_vendor=\"D\" os_version=\"1\" os_arch=\"a\" environment=\"e\">" +
           kBase + "</build>",
       catalogue("err_missing_attr", "build_dir"), file, ""},
      {"yum without minimal_version", build(kBase + "<yum source=\"s\"/>"),
       catalogue("err_missing_attr", "minimal_version"), file, ""},
      {"no components", build("<diskspace/><Component name=\"a\" description=\"A\"><kxtemplate name=\"k\"/></Component>"),
       catalogue("err_binf3_comps", kConfig) + suffix, file, ""},
      {"only dropped components",
       build("<component name=\"a\" description=\"A\"/><component name=\"b\" description=\"B\">"
             "<bootstrapper/><expackages><expackage name=\"x\"/></expackages></component>"),
       catalogue("err_binf3_comps", kConfig) + suffix, file,
       "Warning: component b have no build or keypackages, ignore.\n"},
      {"component without name",
       build("<component description=\"A\"><kxtemplate name=\"k\"/></component>"),
       catalogue("err_missing_attr", "name") + suffix, file, ""},
      {"component without description",
       build("<component name=\"a\"><kxtemplate name=\"k\"/></component>"),
       catalogue("err_missing_attr", "description") + suffix, file, ""},
      {"kxtemplate without name",
       build("<component name=\"a\" description=\"A\"><kxtemplate/></component>"),
       catalogue("err_missing_attr", "name") + suffix, file, ""},
      {"nokeypackage without name",
       build("<component name=\"a\" description=\"A\"><keypackages><nokeypackage/></keypackages>"
             "</component>"),
       catalogue("err_missing_attr", "name") + suffix, file, ""},
      {"include without config", build("<include/>"),
       catalogue("err_missing_attr", "config") + suffix, file, ""},
      {"empty keypackages",
       build("<component name=\"core\" description=\"C\"><keypackages><other name=\"x\"/>"
             "</keypackages></component>"),
       catalogue("err_binf3_compkey", "core") + suffix, file, ""},
      {"component package without arch",
       build("<component name=\"a\" description=\"A\"><package name=\"p\" version=\"1\" "
             "release=\"\" file=\"p.deb\"/></component>"),
       catalogue("err_bad_pkgtag") + suffix, file, "No 'arch' attribute for tag 'package'\n"},
      {"package file of unknown kind",
       build(kBase + "<thirdparty thirdparty_dir=\"t\">" + pkg("p", "p.zip") + "</thirdparty>"),
       "Unable to create package object from file p.zip" + suffix, {0, 0, 0, 0}, ""},
      // An empty "file" still makes the element a package, not port options.
      {"update package with an empty file",
       build(kBase + "<updates updates_dir=\"u\"><package name=\"p\" version=\"1\" release=\"\" "
                     "arch=\"all\" file=\"\"/></updates>"),
       "Unable to create package object from file " + suffix, {0, 0, 0, 0}, ""},
      {"updates without updates_dir", build(kBase + "<updates/>"),
       catalogue("err_missing_attr", "updates_dir") + suffix, file, ""},
      {"port option without value",
       build(kBase + "<updates updates_dir=\"u\"><package name=\"p\"><option name=\"o\"/>"
                     "</package></updates>"),
       catalogue("err_missing_attr", "value") + suffix, file, ""},
      {"thirdparty without dir", build(kBase + "<thirdparty/>"),
       catalogue("err_missing_attr", "thirdparty_dir") + suffix, file, ""},
      {"directory_use without value",
       build(kBase + "<diskspace><directory_use path=\"/\"/></diskspace>"),
       catalogue("err_missing_attr", "value") + suffix, file, ""},
      {"removable package without name",
       build(kBase + "<removable_packages><package/></removable_packages>"),
       catalogue("err_missing_attr", "name") + suffix, file, ""},
      {"preferred package without name",
       build(kBase + "<preferred_packages><package/></preferred_packages>"),
       catalogue("err_missing_attr", "name") + suffix, file, ""},
      {"installation type with an empty component",
       build(kBase + "<installation_types><type name=\"t\"><component>base</component>"
                     "<component><![CDATA[]]></component></type></installation_types>"),
       internalText(291) + suffix, {3, 1, 1, 3}, ""},
      {"installation type without components",
       build(kBase + "<installation_types><type name=\"t\"/></installation_types>"),
       internalText(296) + suffix, {3, 1, 1, 3}, ""},
      {"FreeBSD ports without archives",
       build(kBase + "<ports freebsd-ports-date=\"d\"><other/></ports>", "", "FreeBSD"),
       catalogue("err_ports_file", kConfig), file, ""},
  };
  for (const BrokenCase& row : cases) {
    SCOPED_TRACE(row.label);
    // A new one for each row, so that a line logged by an earlier row cannot satisfy this one.
    LogTail log;
    const std::string path = write(row.xml);
    // Runs the read and hands back the `error` it threw, or nothing when none came. The ASSERT
    // below has to come first, because the lines after it use the value.
    const std::optional<error> e =
        core_test::thrown_error([&] { BuildInfFile description(path, kConfig); });
    ASSERT_TRUE(e.has_value());
    // One message only: the path suffix becomes part of the message and is not pushed as a second
    // one.
    EXPECT_EQ(e->getMessages().size(), 1u);
    EXPECT_EQ(e->getMessages().back(), withPath(row.message, path));
    EXPECT_EQ(core_test::codes(*e), row.codes);
    if (!row.logLine.empty()) {
      EXPECT_NE(log.text().find(row.logLine), std::string::npos);
    }
  }
}

TEST_F(BuildInfTest, EmptyPathAndUnreadableFilesFailBeforeReading) {
  LogTail log;
  // Only the path is empty while the configuration name is given, so the check is about the path
  // although the message speaks of the 'config' attribute. The missing "Load and parse" line shows
  // that it fails before loading starts.
  std::optional<error> e = core_test::thrown_error([] { BuildInfFile description("", kConfig); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), "The 'config' build attribute is empty.\n");
  EXPECT_EQ(core_test::codes(*e), (std::vector<int>{1, 1, 1, 3}));
  EXPECT_EQ(log.text().find("Load and parse"), std::string::npos);

  const std::string broken = write("<build os_name=\"x\"");
  // A parser of the test's own reads the same broken file, and its description of the fault
  // becomes part of the expected text. The test thus does not depend on the wording TinyXML uses.
  TiXmlDocument parser;
  ASSERT_FALSE(parser.LoadFile(broken.c_str()));
  e = core_test::thrown_error([&] { BuildInfFile description(broken, kConfig); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), "Syntax error in file " + broken + ":\n" + parser.ErrorDesc() + "\n");
  EXPECT_EQ(core_test::codes(*e), (std::vector<int>{1, 1, 1, 3}));

  // Uses another name, because the file behind write() already exists in this test. A file that
  // cannot be opened is reported in the same form as one with a syntax error.
  const std::string missing = dir / "missing.build.inf3";
  TiXmlDocument absent;
  ASSERT_FALSE(absent.LoadFile(missing.c_str()));
  e = core_test::thrown_error([&] { BuildInfFile description(missing, kConfig); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), "Syntax error in file " + missing + ":\n" + absent.ErrorDesc() + "\n");
}

// The text and group-member faults are tinybind errors and get no suffix.
TEST_F(BuildInfTest, TextAndGroupFaultsPassAsTinybindErrors) {
  struct Row {
    const char* label;
    std::string xml;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"type component without text",
       build(kBase + "\n<installation_types><type>\n<component/></type></installation_types>"),
       "Text node not found in element 'component' (row:5 col:1)"},
      {"type component with two texts",
       build(kBase + "\n<installation_types><type>\n  <component>a<x/>b</component></type>"
                     "</installation_types>"),
       "There is not only text node in element 'component' (row:5 col:3)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = write(row.xml);
    // Caught by hand because the type expected is tinybind::err and not `error`. If nothing is
    // thrown, ADD_FAILURE marks the test as failed but lets the other rows run.
    try {
      BuildInfFile description(path, kConfig);
      ADD_FAILURE() << "no exception";
    } catch (const tinybind::err& e) {
      EXPECT_EQ(e.code, 1);
      EXPECT_EQ(e.text, row.text);
    }
  }

  const std::string path = write(build(
      kBase + "\n<component_groups><group name=\"g\">\n <component default=\"true\"/></group>"
              "</component_groups>"));
  // Parsed a second time so that the expected text can be taken from tinybind itself. It has to
  // stay alive as long as `member`, which points into it.
  TiXmlDocument document;
  ASSERT_TRUE(document.LoadFile(path.c_str()));
  // The chain has no null checks and relies on the exact nesting written just above. If that
  // nesting changes, these steps have to change with it.
  const TiXmlElement* member = document.RootElement()
                                   ->FirstChildElement("component_groups")
                                   ->FirstChildElement("group")
                                   ->FirstChildElement("component");
  std::string expected;
  try {
    // Asks for the missing name on the same element of the same file, so the text, including any
    // position in it, has to match what the reader throws. If this call did not throw, `expected`
    // would stay empty and the ASSERT below would stop the test.
    tinybind::requireAttribute(member, "name");
  } catch (const tinybind::err& e) {
    expected = e.text;
  }
  ASSERT_FALSE(expected.empty());
  try {
    BuildInfFile description(path, kConfig);
    ADD_FAILURE() << "no exception";
  } catch (const tinybind::err& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.text, expected);
  }
}

// Sections that are optional: absent ones are logged, product faults are
// warnings, flags read only their exact values.
TEST_F(BuildInfTest, OptionalSectionsAndFlags) {
  struct Row {
    const char* label;
    std::string xml;
    // Run on the finished record, so each row can look at just the members it is about.
    std::function<void(const BuildInfFile&)> check;
    // Each of these has to appear somewhere in the log, in any order. Other lines may be there
    // too, so an empty list checks nothing.
    std::vector<std::string> logLines;
  };
  const std::vector<Row> rows = {
      {"bare description", build(kBase, "send_feedback=\"True\" repodata=\"true\""),
       [](const BuildInfFile& f) {
         // Neither "True" nor repodata="true" is an accepted value, and a value that is not
         // accepted reads as false without an error.
         EXPECT_FALSE(f.send_feedback);
         EXPECT_FALSE(f.repodata);
         EXPECT_TRUE(f.installation_types.empty());
         EXPECT_TRUE(f.component_groups.empty());
         EXPECT_TRUE(f.diskspace.empty());
         EXPECT_EQ(f.product_id, "");
       },
       {"Warning: There is some error during read optional config section 'product': ",
        "Warning: no 'diskspace' section in config\n", "No updates section in this build\n",
        "No thirdparty section in this build\n", "No removers section in this build.\n",
        "No force remove packages list in this build.\n",
        "No preferrers section in this build.\n"}},
      {"send_feedback yes", build(kBase, "send_feedback=\"yes\""),
       [](const BuildInfFile& f) { EXPECT_TRUE(f.send_feedback); }, {}},
      {"product without release",
       build("<product id=\"p\"><keypackages><keypackage>k</keypackage></keypackages></product>" +
             kBase),
       [](const BuildInfFile& f) {
         // A fault in the product section ends that section but not the read. What was read before
         // it stays: the id and the key packages are there, and only the release members are
         // empty.
         EXPECT_EQ(f.product_id, "p");
         EXPECT_EQ(f.product_keypackages, std::vector<std::vector<std::string>>{{"k"}});
         EXPECT_EQ(f.release_id, "");
       },
       {"Warning: There is some error during read optional config section 'product': "
        "There is no child element 'release' in tag 'product'"}},
      {"product with a bad key package",
       build("<product id=\"p\"><keypackages><keypackage/></keypackages><release id=\"r\"/>"
             "</product>" + kBase),
       [](const BuildInfFile& f) {
         // The set is already in the list when its first entry fails, so an empty one remains. The
         // release element after it is valid, but the fault has ended the section and its id is
         // not read.
         EXPECT_EQ(f.product_keypackages, std::vector<std::vector<std::string>>{{}});
         EXPECT_EQ(f.release_id, "");
       },
       {"Warning: There is some error during read optional config section 'product': "
        "Text node not found in element 'keypackage'"}},
      {"only includes", build("<include config=\"a\"/><include config=\"b\"/>"),
       [](const BuildInfFile& f) {
         // Includes count as components, so a description made of nothing else is accepted.
         ASSERT_EQ(f.components.size(), 2u);
         EXPECT_EQ(f.components[1]->description, "b");
       },
       {}},
      {"component with port options only",
       build("<component name=\"p\" description=\"P\"><comp_ports_options><port name=\"x\"/>"
             "</comp_ports_options></component>"),
       [](const BuildInfFile& f) {
         // Port options alone are enough to keep a component, unlike a bootstrapper alone. The
         // port has no option inside and still gets an entry.
         ASSERT_EQ(f.components.size(), 1u);
         EXPECT_EQ(f.components[0]->port_options.count("x"), 1u);
       },
       {}},
      {"component with legacy TRUE",
       build("<component name=\"a\" description=\"A\" legacy=\"TRUE\"><kxtemplate name=\"k\"/>"
             "</component>"),
       [](const BuildInfFile& f) { EXPECT_FALSE(f.components[0]->legacy); }, {}},
      {"disk space values",
       build(kBase + "<diskspace><directory_use path=\"a\" value=\"500\"/>"
                     "<directory_use path=\"b\" value=\"500G\"/><directory_use path=\"c\" value=\"M\"/>"
                     "<directory_use path=\"d\" value=\"99999999999\"/></diskspace>"),
       [](const BuildInfFile& f) {
         // 500 and 500G both give 500 * 1024 = 512000. "M" has no digits and gives 0; 99999999999
         // does not fit and ends at the largest int, 2147483647. Both are logged as bad values but
         // stay in the map.
         EXPECT_EQ(f.diskspace, (std::map<std::string, int>{
                                    {"a", 512000}, {"b", 512000}, {"c", 0}, {"d", 2147483647}}));
       },
       {"Warning: bad 'directory_use' value 'M' for c\n",
        "Warning: bad 'directory_use' value '99999999999' for d\n"}},
      {"FreeBSD ports_file wins over ports",
       build(kBase + "<ports freebsd-ports-date=\"d\"><archive filename=\"a.tgz\"/></ports>",
             "ports_file=\"old.tgz\"", "FreeBSD"),
       [](const BuildInfFile& f) {
         // With the ports_file attribute set, the ports element is not read at all: its archive is
         // absent and its date stays empty.
         EXPECT_EQ(f.ports.archives, std::vector<std::string>{"old.tgz"});
         EXPECT_EQ(f.ports.date, "");
       },
       {"Warning: deprecated attribute in build tag: 'ports_file'\n"}},
      {"FreeBSD ports",
       build(kBase + "<ports freebsd-ports-date=\"2020-01\"><archive filename=\"a.tgz\"/><archive/>"
                     "</ports>", "", "FreeBSD"),
       [](const BuildInfFile& f) {
         // An archive without a file name is kept as an empty text and still counts as an archive.
         // A ports element with no archive at all is an error, while a FreeBSD build without the
         // element is accepted, as the last row shows.
         EXPECT_EQ(f.ports.archives, (std::vector<std::string>{"a.tgz", ""}));
         EXPECT_EQ(f.ports.date, "2020-01");
       },
       {}},
      {"FreeBSD without ports", build(kBase, "", "FreeBSD"),
       [](const BuildInfFile& f) { EXPECT_TRUE(f.ports.archives.empty()); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    LogTail log;
    const std::string path = write(row.xml);
    // No exception is expected in any row; one that escapes here ends the test as a failure.
    BuildInfFile description(path, kConfig);
    row.check(description);
    const std::string text = log.text();
    for (const std::string& line : row.logLines) {
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
}

TEST_F(BuildInfTest, RequiredInstallerVersionIsCheckedBeforeTheRootName) {
  // One step above 3.10.1, the version the program reports in the log line checked below.
  const std::string newer = "<required_ziradizi version=\"3.10.2\"/>";
  // With this root the read would normally fail with "err_binf3_build". NeedSelfUpgrade coming out
  // instead shows that the version is checked first.
  const std::string wrongRoot = write("<product>" + newer + "</product>");
  EXPECT_THROW(BuildInfFile(wrongRoot, kConfig), NeedSelfUpgrade);

  LogTail log;
  const std::string path = write(build(newer + kBase));
  EXPECT_THROW(BuildInfFile(path, kConfig), NeedSelfUpgrade);
  // The third argument turns the self-upgrade off. The same file that threw a line earlier is now
  // read to the end, and the demand is only logged.
  BuildInfFile description(path, kConfig, false);
  EXPECT_EQ(description.components.size(), 1u);
  EXPECT_NE(log.text().find("Current ziradizi version '3.10.1', required = '3.10.2', but won't "
                            "upgrade self due --disable-self-upgrade"),
            std::string::npos);

  // The installer's own version needs no upgrade: the description reads as
  // usual and the requirement recorded is the one it states.
  const std::string same = write(build("<required_ziradizi version=\"3.10.1\"/>" + kBase));
  // A second log for this read alone, as the first already holds the "won't upgrade self" line
  // that must be absent here.
  LogTail sameLog;
  BuildInfFile current(same, kConfig);
  EXPECT_EQ(current.components.size(), 1u);
  EXPECT_EQ(required_installer::record().version, "3.10.1");
  EXPECT_EQ(sameLog.text().find("won't upgrade self"), std::string::npos) << sameLog.text();
  // The record is shared by the whole process, so it is emptied again to keep this version from
  // reaching tests that run later.
  required_installer::record() = InstallerRequirement();
}

TEST_F(BuildInfTest, ParsedDocumentFormReadsTheSameRecord) {
  const std::string path = write(kComplete);
  TiXmlDocument document;
  ASSERT_TRUE(document.LoadFile(path.c_str()));
  // This form takes a document that the caller has already parsed. Both forms read the same
  // content, so their results are compared with each other as well as with fixed values.
  BuildInfFile fromDocument(document, path, kConfig);
  BuildInfFile fromFile(path, kConfig);
  EXPECT_EQ(fromDocument.components.size(), fromFile.components.size());
  EXPECT_EQ(fromDocument.diskspace, fromFile.diskspace);
  EXPECT_EQ(fromDocument.release_id, "TARVO_9_5_4");
  EXPECT_EQ(fromDocument.update_packages.size(), 1u);

  // Nothing was loaded into this document, although the file at `path` is complete. The root error
  // shows that the reader uses the document it is given and takes the path only for the message.
  TiXmlDocument empty;
  const std::optional<error> e =
      core_test::thrown_error([&] { BuildInfFile description(empty, path, kConfig); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->getText(), catalogue("err_inf3_root", path) + "\n");
}

// Handing the packages on: after the release operations the record no longer
// deletes them, so the taker owns every pointer it copied.
TEST_F(BuildInfTest, ReleasedPackagesOutliveTheRecord) {
  const std::string path = write(kComplete);
  // The pointers are copied before the release calls, because those calls empty the lists and null
  // the members. The order of copying fixes the indexes used below: upd, tarvo-core, tarvo-ui, the
  // third-party package, then boot.sh.
  std::vector<Package*> taken;
  std::vector<TiXmlElement*> copies;
  {
    BuildInfFile description(path, kConfig);
    BuildInfFile::component_t& base = *description.components[0];
    taken = description.update_packages;
    taken.insert(taken.end(), base.packages.begin(), base.packages.end());
    taken.insert(taken.end(), description.thirdparty_packages.begin(),
                 description.thirdparty_packages.end());
    taken.insert(taken.end(), base.bootstrapper_packages.begin(), base.bootstrapper_packages.end());
    copies = {base.settings, base.bootstrapper};
    // Two calls are needed: this one gives up the update and third-party packages, while each
    // component gives up its own packages and XML elements through release(). Without them the
    // record would delete the objects at the end of this block.
    description.releasePackages();
    base.release();
    EXPECT_TRUE(description.update_packages.empty());
    EXPECT_TRUE(description.thirdparty_packages.empty());
    EXPECT_TRUE(base.packages.empty());
    EXPECT_EQ(base.settings, nullptr);
    EXPECT_EQ(base.bootstrapper, nullptr);
  }
  // The record is gone by now, so the reads below work on objects that only the test still owns.
  // The count is one update, two component packages, one third-party and one bootstrapper package.
  ASSERT_EQ(taken.size(), 5u);
  EXPECT_STREQ(taken[0]->getName(), "upd");
  EXPECT_STREQ(taken[2]->getName(), "tarvo-ui");
  EXPECT_EQ(taken[4]->getFilename(), "boot.sh");
  EXPECT_STREQ(copies[0]->Attribute("id"), "second");
  // Ownership has passed to the test, so it deletes each package and each copied XML element
  // exactly once.
  for (Package* package : taken) delete package;
  for (TiXmlElement* copy : copies) delete copy;
}

}  // namespace
