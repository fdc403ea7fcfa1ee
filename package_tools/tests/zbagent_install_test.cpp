// The installation through the container agent: the install request built
// from hand-made components and repositories, the console lines, the
// agent's answers with the error report, the unsupported package kind and a
// cancel; then InstallZBAgent (placeholders, one exchange, no actions, the
// checks of the base) and ZBAgentConfigurator (the checked pointers, the
// name cache, marking again) over the process-wide client.

#include <tinyxml.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/container_agent/install_zbagent.h"
#include "package_tools/tests/zbagent_test_support.h"
#include "package_tools/container_agent/zbagent_client.h"
#include "package_tools/container_agent/zbagent_configurator.h"
#include "core/products_progress.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "error_reports/error_report_stream.h"
#include "error_reports/tests/report_tail.h"
#include "loader/source_manager.h"
#include "packages/deb_package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"
#include "packages/std_package.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace zbagent_test;

// The leading dots in the name and the distributive are part of the record. For such a record the
// console lines expected below print the name without its dot and the kind kxtemplate, though the
// type here says rpm; a record without the dot, such as zf-spam, keeps rpm.
std::string kxRecord(const std::string& name) {
  return "<package><name>." + name + "</name><type>rpm</type><platform>x86</platform>"
         "<distributive>.debian-12-x86</distributive></package>";
}

// With no names the answer still holds an empty pkgm section, which is a valid empty list. An
// answer without that section is a failure of its own, tested further down.
std::string list(const std::vector<std::string>& names) {
  std::string records;
  for (const std::string& name : names) records += kxRecord(name);
  return answer("<pkgm>" + records + "</pkgm>");
}

// One template record and one plain package record, so that the log has to tell the two apart. The
// answer is fixed: it lists the same two entries whatever the request asked for, even when nothing
// was selected.
const std::string kSuccess = answer(
    "<pkgm><package><name>.tarvo8-spam</name><type>rpm</type><platform>x86</platform>"
    "<distributive>.debian-12-x86</distributive></package><package><name>zf-spam</name>"
    "<type>rpm</type><platform>x86</platform><distributive>debian-12-x86</distributive>"
    "</package></pkgm>");

using report_test::ReportTail;

// Components of product "tarvo": base ("tarvo8"), spam ("tarvo8-spam"),
// webmail ("tarvo8-webmail"), plain (no template); a node offering
// "tarvo8", "tarvo8-spam" and "tarvo8-webmail" and a container holding
// `container`; the client connected and its lists read.
class InstallWorld {
 public:
  // The scenario scripts the three exchanges that client() causes, then the install. The
  // components get their templates here, before client() compares them with the lists, so a test
  // only has to set the selection and the packages.
  InstallWorld(const std::vector<std::string>& container, const std::string& installAnswer,
               const std::string& installAttributes = "")
      : sources(&repository, false),
        link("<scenario>" +
             answerElement("get_version", answer("<system><version>4</version></system>")) +
             answerElement("list-node", list({"tarvo8", "tarvo8-spam", "tarvo8-webmail"})) +
             answerElement("list-container", list(container)) +
             answerElement("install", installAnswer, installAttributes) + "</scenario>") {
    // The cancel flag belongs to the process, not to this object. It is cleared at both ends so
    // that a cancel left by another test cannot interrupt this one, and the cancel test leaves
    // nothing behind.
    Progress::resetCancel();
    sources.systemData->setOsTemplateName("debian-12-x86");
    base = component("base", {"tarvo8"});
    spam = component("spam", {"tarvo8-spam"});
    webmail = component("webmail", {"tarvo8-webmail"});
    plain = component("plain", {});
  }
  ~InstallWorld() { Progress::resetCancel(); }

  RkComponent* component(const std::string& name, const std::vector<std::string>& templates) {
    RkComponent* c = tree.top(name, 1);
    c->kxTemplates = templates;
    return c;
  }
  // The world keeps the package alive, because components and the repository are given plain
  // pointers. In these tests 'b' is the type of a component's package and 's' that of an installed
  // one.
  Package* own(Package* package, char type) {
    package->setType(type);
    owned.emplace_back(package);
    return package;
  }
  // An installed system package of that name.
  void installed(const std::string& name, const std::string& version) {
    repository.addPackage(own(new Package(name, version), 's'), nullptr);
  }
  // Connects on the first call and returns the same client afterwards. That first call reads the
  // version, the node list and the container list, three requests in all, so the next request is
  // the install. Tests call it once before opening a log or report tail to keep these exchanges
  // apart from the install.
  ZBAgentClient& client() {
    if (!client_) {
      client_ = link.client();
      EXPECT_TRUE(client_->checkTemplates(&repository, &tree.manager, &sources));
    }
    return *client_;
  }
  // The body of the install request the agent received.
  std::string installBody() {
    const std::vector<Request> requests = link.agent->requests();
    // Requests 0 to 2 are the version and the two lists, so the install is number 3. Fewer than
    // four requests mean that it was never sent.
    if (requests.size() < 4) return "(none)";
    const std::string& text = requests[3].text;
    const std::size_t data = text.find("<data>");
    // Cutting at the data element leaves the packet's head, and whatever id it carries, out of the
    // comparison. Without that element the whole text is returned, so a failed comparison shows
    // what was sent.
    return data == std::string::npos ? text : text.substr(data);
  }

  // The order of the members matters: the constructor hands the address of repository to sources,
  // and the client, declared last, is destroyed first, while the agent in link still exists.
  component_test::Tree tree;
  Repository repository;
  SourceManager sources;
  std::vector<std::unique_ptr<Package>> owned;
  AgentLink link;
  RkComponent* base;
  RkComponent* spam;
  RkComponent* webmail;
  RkComponent* plain;

 private:
  std::unique_ptr<ZBAgentClient> client_;
};

// The form of a template in the request. The name has no leading dot here, unlike in the lists the
// agent sends.
std::string tpl(const std::string& name) {
  return "<package><name>" + name + "</name><type>zbtemplate</type></package>";
}
std::string pkg(const std::string& name) {
  return "<package><name>" + name + "</name><type>rpm</type></package>";
}
// The comparison is exact, so the closing tags and the newline after the packet count as well.
std::string body(const std::string& pkgm) { return "<data><pkgm>" + pkgm + "</pkgm></data></packet>\n"; }

// One selection and the exact request it must give. The container field names the templates
// already held there, which decides between update and install for each selected component's
// templates.
struct RequestCase {
  std::string name;
  std::vector<std::string> container;
  std::function<void(InstallWorld&)> setUp;
  std::string body;
};

class ZBAgentInstallRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ZBAgentInstallRequest, CarriesTemplatesAndNewPackages) {
  const RequestCase& c = GetParam();
  InstallWorld world(c.container, kSuccess);
  // The selection is made before the first client() call, so it is already in place when the
  // templates are checked.
  c.setUp(world);
  world.client().install({}, &world.repository, &world.tree.manager);
  EXPECT_EQ(world.installBody(), c.body);
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentInstallRequest,
    ::testing::Values(
        RequestCase{"template_to_install", {"tarvo8"},
                    [](InstallWorld& w) {
                      // The container lacks tarvo8-spam, so the template goes under install. The
                      // package zf-spam is not named: a component whose template is still to be
                      // installed sends the template alone.
                      w.spam->selected = true;
                      w.spam->packages = {w.own(new RPMPackage("zf-spam", "1.0-2"), 'b')};
                    },
                    body("<install><veid></veid>" + tpl("tarvo8-spam") + "</install>")},
        RequestCase{"template_to_update_with_its_new_package", {"tarvo8", "tarvo8-spam"},
                    [](InstallWorld& w) {
                      // Now the container holds tarvo8-spam, so the template goes under update.
                      // The repository has no installed zf-spam, so the package is new and is
                      // named by itself under install, as zf-spam-1.0-2.
                      w.spam->selected = true;
                      w.spam->packages = {w.own(new RPMPackage("zf-spam", "1.0-2"), 'b')};
                    },
                    body("<update><veid></veid>" + tpl("tarvo8-spam") + "</update><install><veid>"
                         "</veid>" + pkg("zf-spam-1.0-2") + "</install>")},
        RequestCase{"debian_and_epoch_packages", {"tarvo8", "tarvo8-spam"},
                    [](InstallWorld& w) {
                      // The separator depends on the package class: Debian joins name and version
                      // with "=", giving zf-d=1:2.0, and RPM with "-", giving zf-e-2:1.0-3. The
                      // epoch stays in both.
                      w.spam->selected = true;
                      w.spam->packages = {w.own(new DebPackage("zf-d", "1:2.0"), 'b'),
                                          w.own(new RPMPackage("zf-e", "2:1.0-3"), 'b')};
                    },
                    body("<update><veid></veid>" + tpl("tarvo8-spam") + "</update><install><veid>"
                         "</veid>" + pkg("zf-d=1:2.0") + pkg("zf-e-2:1.0-3") + "</install>")},
        RequestCase{"installed_packages_and_partly_absent_templates", {"tarvo8"},
                    [](InstallWorld& w) {
                      // base: all templates in the container, its package installed;
                      // webmail: its template missing; plain: no template at all.
                      w.base->selected = w.webmail->selected = w.plain->selected = true;
                      w.base->packages = {w.own(new RPMPackage("zf-base", "1.0-1"), 'b')};
                      // The installed 0.9 differs from the component's 1.0-1, and zf-base is still
                      // left out of the request. Being installed under that name is enough for a
                      // package not to count as new.
                      w.installed("zf-base", "0.9");
                      w.webmail->packages = {w.own(new RPMPackage("zf-web", "1.0-1"), 'b')};
                      // With no template to bring it in, the package has to be named itself. It
                      // shares the install element with webmail's template, while zf-web is left
                      // out as in the first case.
                      w.plain->packages = {w.own(new RPMPackage("zf-plain", "3.0"), 'b')};
                    },
                    body("<update><veid></veid>" + tpl("tarvo8") + "</update><install><veid></veid>" +
                         tpl("tarvo8-webmail") + pkg("zf-plain-3.0") + "</install>")},
        RequestCase{"nothing_selected", {"tarvo8"}, [](InstallWorld&) {},
                    "<data><pkgm /></data></packet>\n"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

// spam's template is in the container and webmail's is not, so each of the three announcing lines
// has one name to show. The lines about what was installed come from the agent's answer, which is
// why webmail is missing there.
TEST(ZBAgentInstall, WritesItsLinesInOrderAndLogsTheInstalledPackages) {
  InstallWorld world({"tarvo8", "tarvo8-spam"}, kSuccess);
  world.spam->selected = world.webmail->selected = true;
  world.spam->packages = {world.own(new RPMPackage("zf-spam", "1.0-2"), 'b')};
  world.client();
  LogTail log;
  world.client().install({}, &world.repository, &world.tree.manager);
  const std::string text = log.text();
  // Each search starts where the last match ended, so a line that is present but too early counts
  // as missing. After a miss the position stays put, and the remaining lines are still checked
  // against the last good place.
  std::size_t from = 0;
  for (const std::string line :
       {"Installing the selected component using KX templates.\n",
        "The following templates in the Container will be upgraded: 'tarvo8-spam'\n",
        "The following templates will be installed in the Container: 'tarvo8-webmail'\n",
        "The following new packages will be installed in the Container: 'zf-spam'\n",
        "Starting installation of packages\n", "sending package: '''",
        "Following packages were installed from KX templates:\n"
        "  tarvo8-spam:kxtemplate:x86:debian-12-x86\n",
        "  zf-spam:rpm:x86:debian-12-x86\n", "ZBAgent has installed the packages successfully.\n"}) {
    const std::size_t at = text.find(line, from);
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) from = at + line.size();
  }
}

// Nothing is selected, so the colon is followed directly by the end of the line, without a space
// or quotes. The request is still sent and answered.
TEST(ZBAgentInstall, EmptyListsStillGetTheirLines) {
  InstallWorld world({"tarvo8"}, kSuccess);
  world.client();
  LogTail log;
  world.client().install({}, &world.repository, &world.tree.manager);
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("The following templates in the Container will be upgraded:\n"));
  EXPECT_THAT(text, HasSubstr("The following templates will be installed in the Container:\n"));
  EXPECT_THAT(text, HasSubstr("The following new packages will be installed in the Container:\n"));
}

// The attributes steer the scripted agent where an answer text alone cannot, as when it closes the
// connection; the answer is then empty. The message must equal the last one of the error, while
// the console text need only occur in the log.
struct AnswerFailure {
  std::string name;
  std::string answer;
  std::string attributes;
  std::string message;
  std::string console;
};

class ZBAgentInstallFailure : public ::testing::TestWithParam<AnswerFailure> {};

TEST_P(ZBAgentInstallFailure, FailsWithTheErrorReportLines) {
  const AnswerFailure& c = GetParam();
  InstallWorld world({"tarvo8"}, c.answer, c.attributes);
  world.client();
  LogTail log;
  ReportTail report;
  const auto failure =
      thrown_error([&] { world.client().install({}, &world.repository, &world.tree.manager); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), c.message);
  // All five failures carry the same codes, whether the agent refused, the answer was unreadable
  // or the connection broke. The unsupported package kind below differs in the first one, 3 in
  // place of 4.
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 1, 1, 3}));
  EXPECT_THAT(log.text(), HasSubstr(c.console));
  EXPECT_THAT(log.text(), Not(HasSubstr("ZBAgent has installed")));
  const std::string reported = report.text();
  EXPECT_THAT(reported, HasSubstr("ZBAgent failed to install packages:\nError: " +
                                  failure->getText() + "\n"));
  // Only this case has a code from the agent itself, the 12 in its error element, so only here
  // must the report have a line for it.
  if (c.name == "agent_error") {
    EXPECT_THAT(reported, HasSubstr("ZBAgent error code: 12\n"));
  }
}

// The cases fall into three groups: an error the agent reports, an answer that arrives but lacks
// the packet root or the pkgm section, and a read that fails. The size of the oversized answer is
// 16 * 1024 * 1024 + 1, and reading it ends in "Message too long".
INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentInstallFailure,
    ::testing::Values(
        AnswerFailure{"agent_error",
                      answer("<pkgm><error><code>12</code><message>no space</message></error></pkgm>"),
                      "", "ZBAgent failed to process a request.",
                      "ZBAgent error code: 12\nZBAgent error message:\n"},
        AnswerFailure{"no_pkgm", answer("<other/>"), "", "Incorrect response from ZBAgent.",
                      "Error: ZBAgent answer not contain 'pkgm' section\nWarning: a malformed "
                      "response was received from ZBAgent.\n"},
        AnswerFailure{"closed", "", " action=\"close-answer\"",
                      "Failed to receive a response from ZBAgent: read: Broken pipe.",
                      "An error: read: Broken pipe"},
        AnswerFailure{"oversized", "", " action=\"oversize\" size=\"16777217\"",
                      "Failed to receive a response from ZBAgent: read: Message too long.",
                      "An error: read: Message too long"},
        AnswerFailure{"malformed", "<answer/>", "", "Incorrect response from ZBAgent.",
                      "Error: Root element is not 'packet'"}),
    [](const ::testing::TestParamInfo<AnswerFailure>& info) { return info.param.name; });

// The answer read after the install request is its answer, whatever id it
// carries (the request is packet 3) or none.
TEST(ZBAgentInstall, AnAnswerOfAnyIdIsTheInstallsOutcome) {
  // This record has neither platform nor distributive, so the expected line ends in two colons
  // with nothing after them: "tarvo8-spam:kxtemplate::".
  const std::string installed = "<data><pkgm>" + tpl(".tarvo8-spam") + "</pkgm></data></packet>";
  for (const char* head : {"<packet id=\"2\">", "<packet>"}) {
    InstallWorld world({"tarvo8"}, head + installed);
    world.client();
    LogTail log;
    EXPECT_FALSE(thrown_error(
        [&] { world.client().install({}, &world.repository, &world.tree.manager); }))
        << head;
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("Following packages were installed from KX templates:\n"
                                "  tarvo8-spam:kxtemplate::\n"))
        << head;
    EXPECT_THAT(text, HasSubstr("ZBAgent has installed the packages successfully.\n")) << head;
  }
}

TEST(ZBAgentInstall, AnUnsupportedPackageKindStopsBeforeSending) {
  // The container must hold tarvo8-spam here. Were the template missing, the component would be
  // covered by its template and its package would not have to be written into the request.
  InstallWorld world({"tarvo8", "tarvo8-spam"}, kSuccess);
  world.spam->selected = true;
  // The package stays with this local pointer instead of the world's list; the component only
  // borrows it for the length of the test.
  std::unique_ptr<StdPackage> script(new StdPackage("zf-spam", "1.0-2"));
  script->setArch("i386");
  world.spam->packages = {script.get()};
  world.client();
  const auto failure =
      thrown_error([&] { world.client().install({}, &world.repository, &world.tree.manager); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), "New package: Unsupported pkg type: zf-spam-1.0-2.i386");
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{3, 1, 1, 3}));
  // The three requests are the version and the two lists. The package is refused while the request
  // is being built, so the agent sees no part of an install.
  EXPECT_EQ(world.link.agent->requests().size(), 3u) << "nothing sent";
}

TEST(ZBAgentInstall, ACancelWhileWaitingLeavesNoReportLines) {
  InstallWorld world({"tarvo8"}, "", " action=\"silent\"");
  world.client();
  ReportTail report;
  // The cancel has to arrive during the wait for the answer, so the thread first waits, for at
  // most five seconds, until the agent has the fourth request, the install. The agent stays
  // silent, so no answer can end the wait first.
  std::thread canceller([&] {
    world.link.agent->waitForRequests(4, std::chrono::seconds(5));
    Progress::requestCancel(2);
  });
  const auto failure =
      thrown_error([&] { world.client().install({}, &world.repository, &world.tree.manager); });
  // The join comes before the assertions: a failed ASSERT_TRUE returns at once, and destroying a
  // thread that was not joined would end the whole program.
  canceller.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), "Interrupted by user");
  EXPECT_EQ(report.text(), "");
}

// ---- The installer and the configurator over the process-wide client.

class ProcessClient {
 public:
  // Puts a client connected to this world's agent in the place of the process-wide one. The old
  // client is dropped first, so that the next use has to go through the new maker. The maker keeps
  // a reference to the world, so this object must be declared after it and die before it.
  explicit ProcessClient(InstallWorld& world) {
    zbagent_client_testing::resetClient();
    previous_ = zbagent_client_testing::setClientMaker([&world]() -> ZBAgentClient* {
      // release() gives up the ownership held by the smart pointer, because the process-wide
      // holder takes a plain pointer and the client has to outlive this call.
      ZBAgentClient* client = world.link.client().release();
      return client;
    });
  }
  // The client goes before the earlier maker returns, so no later test can meet a client that
  // talks to this world's agent.
  ~ProcessClient() {
    zbagent_client_testing::resetClient();
    zbagent_client_testing::setClientMaker(previous_);
  }

 private:
  std::function<ZBAgentClient*()> previous_;
};

TEST(InstallZBAgent, ResolvesToPlaceholdersAndInstallsThroughOneExchange) {
  InstallWorld world({"tarvo8"}, kSuccess);
  ProcessClient process(world);
  world.base->selected = world.spam->selected = true;
  // Actions that must never run on this road.
  TempDir dir;
  TiXmlElement actions("bootstrapper");
  // Each action would create a file named after its stage, so the absence of both files at the end
  // shows that neither action ran.
  for (const char* stage : {"prep", "post"}) {
    TiXmlElement action("action");
    action.SetAttribute("sequence", stage);
    action.SetAttribute("stage", "execute");
    action.SetAttribute("exec-cmd", ("touch " + dir / stage).c_str());
    actions.InsertEndChild(action);
  }
  world.base->bootstrapper.parseActions(&actions);

  ZBAgentConfigurator configurator(&world.repository, &world.tree.manager, &world.sources,
                                   RunSettings());
  ASSERT_TRUE(configurator.isUsable());
  const InstallerPtr installer = configurator.createInstaller(&world.tree.manager);
  ASSERT_NE(dynamic_cast<InstallZBAgent*>(installer.get()), nullptr);
  std::vector<std::string> resolved;
  // Type and version are part of the check: each selected component's template stands as a package
  // of version 1.0 and type 'b'. webmail is not selected and gives none.
  for (const Package* p : installer->resolveAll()) {
    std::ostringstream printed;
    p->print(printed);
    resolved.push_back(printed.str() + ":" + p->getType());
  }
  EXPECT_EQ(resolved, (std::vector<std::string>{"tarvo8-1.0:b", "tarvo8-spam-1.0:b"}));
  EXPECT_EQ(installer->getRequiredSpace(), 0);

  // Both values of the flag must behave alike, so the same installer runs twice and the same
  // scripted answer serves both runs.
  for (const bool systemOnly : {false, true}) {
    bool runningAtRequest = false;
    // The state is sampled while the request is with the agent, since after install() returns it
    // would be too late to see that the installation was running.
    world.link.agent->onRequest = [&](std::size_t, const Request& r) {
      if (requestOp(r.text) == "install") {
        runningAtRequest = ProductsProgress::instance() != nullptr &&
                           ProductsProgress::instance()->isInstallRunning();
      }
    };
    const std::size_t before = world.link.agent->requests().size();
    LogTail log;
    installer->install(systemOnly);
    const std::string text = log.text();
    EXPECT_EQ(world.link.agent->requests().size(), before + 1) << "one exchange";
    EXPECT_THAT(text, HasSubstr("Progress::stage: --- 4/4 (2 steps) "));
    EXPECT_THAT(text, HasSubstr("Progress::step: 1/2 Installing the selected component using KX"));
    EXPECT_THAT(text, HasSubstr("Progress::step: 2/2 Starting installation of packages"));
    EXPECT_THAT(text, Not(HasSubstr("FileFetcher: get file")));
    EXPECT_TRUE(runningAtRequest);
    // The handler refers to a variable of this pass of the loop, so it is removed before that
    // variable goes away.
    world.link.agent->onRequest = nullptr;
  }
  EXPECT_FALSE(core_test::lexists(dir / "prep"));
  EXPECT_FALSE(core_test::lexists(dir / "post"));
}

TEST(InstallZBAgent, TheBaseChecksSeeThePlaceholdersAndFailuresPassUnchanged) {
  InstallWorld world({"tarvo8"}, "", " action=\"close-answer\"");
  ProcessClient process(world);
  world.spam->selected = true;
  // The installed 2.0 stands against the placeholder tarvo8-spam 1.0 that resolveAll() makes, and
  // checkPackageSet() must report that name.
  world.installed("tarvo8-spam", "2.0");
  InstallZBAgent installer(&world.repository, &world.tree.manager, nullptr, RunSettings());
  installer.resolveAll();
  const auto held = thrown_error([&] { installer.checkPackageSet({}); });
  ASSERT_TRUE(held);
  EXPECT_THAT(held->getText(), HasSubstr("tarvo8-spam"));
  EXPECT_EQ(held->getClass(), 5);

  // No configurator takes part in this test, so the lists are read here by hand before the
  // install. The scripted agent then closes the connection, and the client's message must come
  // through the installer unaltered.
  ZBAgentClient::getInstance()->checkTemplates(&world.repository, &world.tree.manager, &world.sources);
  const auto failure = thrown_error([&] { installer.install(false); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(),
            "Failed to receive a response from ZBAgent: read: Broken pipe.");
}

TEST(InstallZBAgent, NullNeighboursAreTheCheckedPointerError) {
  InstallWorld world({"tarvo8"}, kSuccess);
  ProcessClient process(world);
  // Exactly one of the two pointers is null in each pass, and both calls must fail each time, so
  // neither pointer can go unchecked behind the other.
  for (const bool noRepository : {true, false}) {
    InstallZBAgent installer(noRepository ? nullptr : &world.repository,
                             noRepository ? &world.tree.manager : nullptr, nullptr, RunSettings());
    for (const auto& call : std::vector<std::function<void()>>{[&] { installer.resolveAll(); },
                                                                 [&] { installer.install(false); }}) {
      const auto failure = thrown_error(call);
      ASSERT_TRUE(failure);
      EXPECT_THAT(failure->getMessages().back(), HasSubstr("Try of use NULL pointer"));
    }
  }
}

TEST(ZBAgentConfigurator, LooksPackagesUpOnceAndMarksAgainWhenConfigured) {
  InstallWorld world({"tarvo8"}, kSuccess);
  // The agent is replaced before any client connects. This one does not offer tarvo8-webmail on
  // its node and answers get_info where the usual scenario has the install.
  world.link.agent.reset(new ScriptedAgent(Scenario::parse(
      "<scenario>" + answerElement("get_version", answer("<system><version>4</version></system>")) +
      answerElement("list-node", list({"tarvo8", "tarvo8-spam"})) +
      answerElement("list-container", list({"tarvo8"})) +
      answerElement("get_info", answer("<pkgm><package><name>zf-a</name><version>1:2.0-3</version>"
                                       "</package></pkgm>")) +
      "</scenario>")));
  ProcessClient process(world);
  ZBAgentConfigurator configurator(&world.repository, &world.tree.manager, &world.sources,
                                   RunSettings());
  ASSERT_TRUE(configurator.isUsable());
  EXPECT_EQ(world.webmail->status, 4u);
  // Overwriting the mark by hand is what makes the next check meaningful: a 4 afterwards can only
  // have been written by configure().
  world.webmail->status = 1;
  configurator.configure();
  EXPECT_EQ(world.webmail->status, 4u) << "configure marks again";

  Package* found = configurator.getPackage("zf-a");
  ASSERT_NE(found, nullptr);
  std::ostringstream printed;
  found->print(printed);
  EXPECT_EQ(printed.str(), "zf-a-1:2.0-3");
  // The same pointer comes back, not an equal package. With the three list requests, a total of
  // four proves that the second call asked the agent nothing and that configure() sent no request
  // either.
  EXPECT_EQ(configurator.getPackage("zf-a"), found);
  const std::vector<Request> requests = world.link.agent->requests();
  ASSERT_EQ(requests.size(), 4u) << "one look-up";
  EXPECT_THAT(requests[3].text, HasSubstr("<distributive>debian-12-x86</distributive>"));

  configurator.reconfigure();
  configurator.restore();
  EXPECT_EQ(world.link.agent->requests().size(), 4u);
}

TEST(ZBAgentConfigurator, NullNeighboursFailWhereTheyAreNeeded) {
  InstallWorld world({"tarvo8"}, kSuccess);
  ProcessClient process(world);
  // True only if the call throws and its last message begins with the pointer text; a call that
  // returns normally gives false.
  const auto nullUse = [](const std::function<void()>& call) {
    const auto failure = thrown_error(call);
    return failure && failure->getMessages().back().find("Try of use NULL pointer") == 0;
  };
  ZBAgentConfigurator noRepository(nullptr, &world.tree.manager, &world.sources, RunSettings());
  EXPECT_TRUE(nullUse([&] { noRepository.isUsable(); }));
  EXPECT_TRUE(nullUse([&] { noRepository.createInstaller(&world.tree.manager); }));
  EXPECT_TRUE(nullUse([&] { noRepository.configure(); }));
  ZBAgentConfigurator noSources(&world.repository, &world.tree.manager, nullptr, RunSettings());
  EXPECT_TRUE(nullUse([&] { noSources.isUsable(); }));
  ZBAgentConfigurator noComponents(&world.repository, nullptr, &world.sources, RunSettings());
  EXPECT_TRUE(nullUse([&] { noComponents.isUsable(); }));
  EXPECT_TRUE(nullUse([&] { noComponents.configure(); }));
  EXPECT_EQ(world.link.agent->requests().size(), 0u)
      << "the constructor and the failed checks never contact the agent";

  // Configuring needs no source manager; a look-up does.
  ZBAgentConfigurator whole(&world.repository, &world.tree.manager, &world.sources, RunSettings());
  // This check connects the process-wide client and reads the lists. noSources shares that client,
  // so its configure() can work although its own isUsable() fails.
  ASSERT_TRUE(whole.isUsable());
  noSources.configure();
  EXPECT_TRUE(nullUse([&] { noSources.getPackage("zf-a"); }));
}

}  // namespace
