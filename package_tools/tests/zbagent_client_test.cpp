// The container-agent client over the scripted agent: the printed requests
// and their ids, the validation of answers and the agent's error texts, the
// connection outcomes, the template lists and the decisions made on them,
// the marking of absent components, package look-ups and placeholders.

#include <tinyxml.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "components/component_manager.h"
#include "components/tests/component_fixture.h"
#include "package_tools/tests/zbagent_test_support.h"
#include "package_tools/container_agent/zbagent_client.h"
#include "package_tools/container_agent/zbagent_gate.h"
#include "core/opsys.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "core/tests/time_factor.h"
#include "core/xml_guard.h"
#include "loader/source_manager.h"
#include "packages/repository.h"

namespace {

using core_test::LogTail;
using core_test::TempDir;
using core_test::thrown_error;
using core_test::write_file;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace zbagent_test;
using std::chrono::milliseconds;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

const std::string kVersionText = answer("<system><version>4.1.2</version></system>");
const std::string kVersionAnswer =
    "<answer op=\"get_version\">" +
    escaped(answer("<system><version>4.1.2</version></system>")) + "</answer>";

std::string scenario(const std::string& body, const std::string& greeting = "") {
  return "<scenario>" + greeting + kVersionAnswer + body + "</scenario>";
}

std::string record(const std::string& name, const std::string& type,
                   const std::string& distributive, const std::string& platform = "x86") {
  return "<package><name>" + name + "</name><type>" + type + "</type><platform>" + platform +
         "</platform><distributive>" + distributive + "</distributive></package>";
}

// The node of most cases: ".tarvo8", ".tarvo8-spam" and "tarvo8-kmod" for
// debian-12-x86, ".tarvo8-webmail" for centos-5-x86.
const std::string kNodeList = answer(
    "<pkgm>" + record(".tarvo8", "rpm", ".debian-12-x86") +
    record(".tarvo8-spam", "rpm", ".debian-12-x86") + record("tarvo8-kmod", "rpm", ".debian-12-x86") +
    record(".tarvo8-webmail", "rpm", ".centos-5-x86") + "</pkgm>");
const std::string kContainerList = answer("<pkgm>" + record(".tarvo8", "rpm", ".debian-12-x86") + "</pkgm>");

const char kPacketHead[] = "<packet id=\"";
const std::string kPkgmEnvelope = "\" version=\"3.0.3\"><target>pkgm</target><data><pkgm>";
const std::string kPkgmEnd = "</pkgm></data></packet>\n";

std::string pkgmRequest(int id, const std::string& body) {
  return kPacketHead + std::to_string(id) + kPkgmEnvelope + body + kPkgmEnd;
}

// A component tree of product "tarvo": base ("tarvo8"), spam
// ("tarvo8-spam"), webmail ("tarvo8-webmail", "tarvo8-webmail2"), plain
// (no template); the source manager's OS template is "debian-12-x86".
struct World {
  World() : sources(&repository, false) {
    sources.systemData->setOsTemplateName("debian-12-x86");
    base = tree.top("base", 1);
    base->kxTemplates = {"tarvo8"};
    spam = tree.top("spam", 1);
    spam->kxTemplates = {"tarvo8-spam"};
    webmail = tree.top("webmail", 1);
    webmail->kxTemplates = {"tarvo8-webmail", "tarvo8-webmail2"};
    plain = tree.top("plain", 1);
    Progress::resetCancel();
  }
  ~World() { Progress::resetCancel(); }

  component_test::Tree tree;
  Repository repository;
  SourceManager sources;
  RkComponent* base;
  RkComponent* spam;
  RkComponent* webmail;
  RkComponent* plain;
};

// ---- The packet layer

TEST(ZBAgentPackets, FirstPacketIsTheVersionRequestAndIdsCount) {
  AgentLink link(scenario(answerElement("list-node", kNodeList)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  ASSERT_TRUE(client->isConnected());
  TiXmlElement unsent("packet");
  client->initPacket(unsent);  // built, never sent: uses up id 1
  World world;
  client->checkTemplates(&world.repository, &world.tree.manager, &world.sources);
  const std::vector<Request> requests = link.agent->requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].text,
            "<packet id=\"0\" version=\"3.0.3\"><data><system><get_version /></system></data>"
            "</packet>\n");
  EXPECT_TRUE(requests[0].terminated);
  EXPECT_EQ(requests[1].text,
            pkgmRequest(2, "<list><options><type>apps</type></options></list>"));
}

TEST(ZBAgentPackets, ContainerListCarriesTheVeidAndPackageRequestsTheirFields) {
  TempDir dir;
  write_file(dir / "veinfo", "101 running\n");
  AgentLink link(scenario(answerElement("list-node", kNodeList) +
                          answerElement("list-container", kContainerList) +
                          answerElement("get_info", answer("<pkgm />"))));
  std::unique_ptr<ZBAgentClient> client =
      link.client(core_test::time_bound(std::chrono::milliseconds(10000)), dir / "veinfo");
  World world;
  EXPECT_TRUE(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources));
  client->queryPackage("a&<b\"'", "debian-12-x86");
  const std::vector<Request> requests = link.agent->requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2].text,
            pkgmRequest(2, "<list><veid>101</veid><options><type>apps</type></options></list>"));
  EXPECT_EQ(requests[3].text,
            pkgmRequest(3, "<get_info><package><name>a&amp;&lt;b&quot;&apos;</name><type>rpm</type>"
                           "<distributive>debian-12-x86</distributive></package></get_info>"));
}

TEST(ZBAgentPackets, WithoutTheVeidFileTheVeidIsEmptyAndLogged) {
  AgentLink link(scenario(answerElement("list-node", kNodeList) +
                          answerElement("list-container", kContainerList)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  LogTail log;
  EXPECT_TRUE(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources));
  EXPECT_EQ(link.agent->requests().at(2).text,
            pkgmRequest(2, "<list><veid></veid><options><type>apps</type></options></list>"));
  EXPECT_THAT(log.text(), HasSubstr("Error: no /proc/zb/veinfo file, can't get this VPS ID\n"));
}

struct AnswerCase {
  std::string name;
  std::string answer;
  std::string line;  // the line logged; empty for an accepted answer: no id line
  std::string key;   // empty: accepted
  // The id of the request answered; negative: read as the greeting, which
  // answers no request.
  int request = -1;
};

class ZBAgentParseAnswer : public ::testing::TestWithParam<AnswerCase> {};

std::string nested(int depth) {
  std::string text = "<packet><data>";
  for (int i = 0; i < depth; ++i) text += "<n>";
  for (int i = 0; i < depth; ++i) text += "</n>";
  return text + "</data></packet>";
}

TEST_P(ZBAgentParseAnswer, AcceptsOrRefusesWithItsLineAndKey) {
  const AnswerCase& c = GetParam();
  LogTail log;
  TiXmlDocument document;
  TiXmlElement request("packet");
  request.SetAttribute("id", c.request);
  const auto failure = thrown_error([&] {
    const TiXmlElement* data = c.request < 0 ? ZBAgentClient::parseAnswer(document, c.answer)
                                             : ZBAgentClient::parseAnswer(document, c.answer, request);
    EXPECT_EQ(data->ValueStr(), "data");
  });
  if (c.key.empty()) {
    EXPECT_FALSE(failure);
    if (c.line.empty()) {
      EXPECT_THAT(log.text(), Not(HasSubstr("ZBA answer 'id'")));
    } else {
      EXPECT_THAT(log.text(), HasSubstr(c.line + "\n"));
    }
    return;
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), "Incorrect response from ZBAgent.");
  EXPECT_EQ(failure->getMessages().back(), Messages::getMessage(c.key.c_str()));
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 1, 1, 3}));
  EXPECT_THAT(log.text(), HasSubstr(c.line + "\n"));
}

const std::string kTooDeep = "Error: Parse error in XML from ZBAgent: : " + tinybind::xmlTooDeepText();

INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentParseAnswer,
    ::testing::Values(
        AnswerCase{"empty", "", "Error: Parse error in XML from ZBAgent: : Error document empty.",
                   "err_zbag_parseans"},
        AnswerCase{"truncated", "<packet id=\"1\"><data>",
                   "Error: Parse error in XML from ZBAgent: : Error reading Element value.",
                   "err_zbag_parseans"},
        AnswerCase{"comment_only", "<!-- only a comment -->",
                   "Error: No root element in ZBA answer (not an XML document?)", "err_zbag_badans"},
        AnswerCase{"wrong_root", "<answer><data/></answer>", "Error: Root element is not 'packet'",
                   "err_zbag_unknans"},
        AnswerCase{"no_data", "<packet><error><code>1</code></error></packet>",
                   "Error: no 'data' element in ZBA answer", "err_zbag_emptydta"},
        AnswerCase{"bare_packet", "<packet><data/></packet>", "", ""},
        AnswerCase{"trailing", "<packet id=\"99\" version=\"9\"><data/></packet>trailing", "", ""},
        AnswerCase{"id_of_the_request", "<packet id=\"7\" version=\"9\"><data/></packet>", "", "",
                   7},
        // The answer's id is not relied on: another one is only logged.
        AnswerCase{"id_of_another_request", "<packet id=\"6\"><data/></packet>",
                   "ZBA answer 'id' is '6', the request's is '7'", "", 7},
        AnswerCase{"no_id", "<packet><data/></packet>", "", "", 7},
        AnswerCase{"id_of_another_text", "<packet id=\"07\"><data/></packet>",
                   "ZBA answer 'id' is '07', the request's is '7'", "", 7},
        AnswerCase{"wrong_root_before_the_id", "<answer id=\"6\"><data/></answer>",
                   "Error: Root element is not 'packet'", "err_zbag_unknans", 7},
        // "packet" and "data" are two levels: one element more than the guard allows.
        AnswerCase{"deeper_than_the_guard", nested(tinybind::kXmlMaxDepth - 1), kTooDeep,
                   "err_zbag_parseans"},
        AnswerCase{"at_the_guard", nested(tinybind::kXmlMaxDepth - 2), "", ""},
        AnswerCase{"very_deep", nested(200000), kTooDeep, "err_zbag_parseans"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

struct AgentErrorCase {
  std::string name;
  std::string answer;
  std::string text;
};

class ZBAgentFormatError : public ::testing::TestWithParam<AgentErrorCase> {};

const std::string kLine(42, '-');

TEST_P(ZBAgentFormatError, ReportsCodeAndRawMessage) {
  const AgentErrorCase& c = GetParam();
  TiXmlDocument document;
  const TiXmlElement* data = ZBAgentClient::parseAnswer(document, c.answer);
  EXPECT_EQ(ZBAgentClient::formatAgentError(*data->FirstChildElement(), c.answer), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentFormatError,
    ::testing::Values(
        AgentErrorCase{"raw_message",
                       "<packet><data><pkgm><error><code>17</code><message>a &amp; b</message>"
                       "</error></pkgm></data></packet>",
                       "ZBAgent error code: 17\nZBAgent error message:\n" + kLine + "\na &amp; b" +
                           kLine + "\n"},
        AgentErrorCase{"empty_message",
                       "<packet><data><pkgm><error><code>3</code><message></message></error>"
                       "</pkgm></data></packet>",
                       "ZBAgent error code: 3\nZBAgent error message:\n" + kLine + "\n" + kLine +
                           "\n"},
        AgentErrorCase{"no_code",
                       "<packet><data><pkgm><error><message>m</message></error></pkgm></data>"
                       "</packet>",
                       "ZBAgent error code: \nZBAgent error message:\n" + kLine + "\nm" + kLine +
                           "\n"}),
    [](const ::testing::TestParamInfo<AgentErrorCase>& info) { return info.param.name; });

TEST(ZBAgentFormatError, AnElementWithoutErrorIsLine891) {
  TiXmlElement element("pkgm");
  const auto failure = thrown_error([&] { ZBAgentClient::formatAgentError(element, ""); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(),
            "An internal error occured in ravel-kit, rev.303666 ZBAgentClient, line 891.");
}

TEST(ZBAgentExchange, LogsEachStepOfASuccessfulExchange) {
  AgentLink link(scenario(""));
  LogTail log;
  std::unique_ptr<ZBAgentClient> client = link.client();
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("sending package: '''<packet id=\"0\" version=\"3.0.3\"><data><system>"
                              "<get_version /></system></data></packet>\n'''\n"));
  EXPECT_THAT(text, HasSubstr("Sending request to ZBAgent...done\n"));
  EXPECT_THAT(text, HasSubstr("Waiting response from ZBAgent with installation result...done\n"));
  EXPECT_THAT(text, HasSubstr("read packet: '''<packet id=\"0\" version=\"3.0.3\"><data><system>"
                              "<version>4.1.2</version></system></data></packet>'''\n"));
}

struct ExchangeFailure {
  std::string name;
  std::string scenario;
  std::string message;
  std::string logLine;
};

class ZBAgentExchangeFailure : public ::testing::TestWithParam<ExchangeFailure> {};

TEST_P(ZBAgentExchangeFailure, FailsTheRequestWithItsErrorAndLine) {
  const ExchangeFailure& c = GetParam();
  AgentLink link(c.scenario);
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  LogTail log;
  const auto failure = thrown_error(
      [&] { client->checkTemplates(&world.repository, &world.tree.manager, &world.sources); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), c.message);
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 1, 1, 3}));
  EXPECT_THAT(log.text(), HasSubstr(c.logLine));
  EXPECT_TRUE(client->getContainerTemplates().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentExchangeFailure,
    ::testing::Values(
        ExchangeFailure{"read", scenario(answerElement("list-node", "", " action=\"close-answer\"")),
                        "Failed to receive a response from ZBAgent: read: Broken pipe.",
                        "Waiting response from ZBAgent with installation result...An error: read: "
                        "Broken pipe\n"},
        // The agent closes the request pipe before it answers the version.
        ExchangeFailure{"write",
                        "<scenario>" +
                            answerElement("get_version", kVersionText, " action=\"close-request\"") +
                            "</scenario>",
                        "Failed to submit a request to ZBAgent: write: Broken pipe.",
                        "Sending request to ZBAgent...An error: write: Broken pipe\n"}),
    [](const ::testing::TestParamInfo<ExchangeFailure>& info) { return info.param.name; });

// The agent answers the node's list twice: the second copy, still in the
// pipe when the container's list is asked for, is that request's answer,
// whatever its id; the other id is only logged.
TEST(ZBAgentExchange, TheAnswerNextInThePipeIsTheRequestsWhateverItsId) {
  AgentLink link(scenario(answerElement("list-node", kNodeList + "\\x00" + kNodeList + "\\x00",
                                        " action=\"raw\"") +
                          answerElement("list-container", kContainerList)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  LogTail log;
  EXPECT_TRUE(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources));
  std::vector<std::string> taken;
  for (const auto& record : client->getContainerTemplates()) taken.push_back(record.print());
  EXPECT_EQ(taken, (std::vector<std::string>{
                       "tarvo8:kxtemplate:x86:debian-12-x86", "tarvo8-spam:kxtemplate:x86:debian-12-x86",
                       "tarvo8-kmod:rpm:x86:debian-12-x86", "tarvo8-webmail:kxtemplate:x86:centos-5-x86"}));
  EXPECT_THAT(log.text(), HasSubstr("ZBA answer 'id' is '1', the request's is '2'\n"));
}

TEST(ZBAgentExchange, ACancelWhileWaitingIsTheUserErrorWithoutAnErrorLine) {
  AgentLink link(scenario(answerElement("list-node", "", " action=\"silent\"")));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  LogTail log;
  std::thread canceller([&] {
    link.agent->waitForRequests(2, std::chrono::seconds(5));
    Progress::requestCancel(2);
  });
  const auto failure = thrown_error(
      [&] { client->checkTemplates(&world.repository, &world.tree.manager, &world.sources); });
  canceller.join();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), "Interrupted by user");
  EXPECT_EQ(failure->getClass(), 2);
  EXPECT_THAT(log.text(), Not(HasSubstr("An error:")));
}

// ---- Connecting

const char kUsing[] = "Holvantis Containers were detected. Trying to connect to ZBAgent...";

TEST(ZBAgentConnect, OutsideAContainerNothingIsTried) {
  for (const char* environment : {"", "rezer"}) {
    LogTail log;
    int gates = 0;
    ZBAgentClient client(testOs(environment), [&]() -> zb::PacketGate* {
      ++gates;
      return nullptr;
    }, std::chrono::seconds(1), "/nonexistent");
    EXPECT_EQ(gates, 0);
    EXPECT_FALSE(client.isConnected());
    World world;
    EXPECT_FALSE(client.checkTemplates(&world.repository, &world.tree.manager, &world.sources));
    EXPECT_THAT(log.text(), HasSubstr("ZBAgentClient(): You are not under Zentrabox.\n"));
    EXPECT_THAT(log.text(), Not(HasSubstr("Holvantis")));
  }
}

TEST(ZBAgentConnect, AGateThatCannotBeMadeLeavesTheClientUnconnected) {
  struct Case {
    int refusal;
    std::string reason;
  };
  for (const Case& c : {Case{0, "open: No such file or directory"},
                        Case{EPERM, "ioctl: Operation not permitted"}}) {
    TempDir dir;
    if (c.refusal != 0) write_file(dir / "zblink", "");
    LogTail log;
    ZBAgentClient client(testOs(), [&]() -> zb::PacketGate* {
      return new zb::PacketGateImpl(10, dir / "zblink", [&](int, unsigned long, void*) {
        errno = c.refusal;
        return -1;
      });
    }, std::chrono::seconds(1), "/nonexistent");
    EXPECT_FALSE(client.isConnected());
    EXPECT_THAT(log.text(), HasSubstr(std::string(kUsing) + "Warning! Failed to connect to ZBAgent: " +
                                      c.reason + "\n"));
  }
}

TEST(ZBAgentConnect, AnAgentThatDoesNotGreetIsUnreachable) {
  {
    AgentLink link(scenario("", greetingElement("", " action=\"close-answer\"")));
    LogTail log;
    std::unique_ptr<ZBAgentClient> client = link.client();
    EXPECT_FALSE(client->isConnected());
    EXPECT_THAT(log.text(), HasSubstr(std::string(kUsing) + "failed\n"));
    EXPECT_THAT(log.text(), HasSubstr("Error during connect to ZBAgent:: read: Broken pipe\n"));
    World world;
    EXPECT_FALSE(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources));
    EXPECT_EQ(link.agent->requests().size(), 0u) << "an unconnected client asks nothing";
  }
  {
    AgentLink link(scenario("", greetingElement("", " action=\"silent\"")));
    LogTail log;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<ZBAgentClient> client = link.client(milliseconds(1000));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(client->isConnected());
    EXPECT_GE(waited, milliseconds(1000));
    EXPECT_LT(waited, milliseconds(1000) + core_test::time_bound(milliseconds(300)));
    EXPECT_THAT(log.text(), HasSubstr("Error during connect to ZBAgent:: read: Connection timed out\n"));
  }
}

TEST(ZBAgentConnect, AnAcceptedGreetingConnectsAndLogsTheVersion) {
  AgentLink link(scenario(""));
  LogTail log;
  std::unique_ptr<ZBAgentClient> client = link.client();
  EXPECT_TRUE(client->isConnected());
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr(std::string(kUsing) + "done\nConnected to ZBAgent successfully.\n"));
  EXPECT_THAT(text, HasSubstr("ZBAgent version: 4.1.2\n"));
  EXPECT_THAT(text, HasSubstr("Use agent protocol version: 3.0.3\n"));
}

struct BadGreeting {
  std::string name;
  std::string greeting;
  std::string version;  // the version answer; empty: the usual one
  std::string message;
  std::string line;
};

class ZBAgentBadGreeting : public ::testing::TestWithParam<BadGreeting> {};

TEST_P(ZBAgentBadGreeting, ThrowsAndStoresNothing) {
  const BadGreeting& c = GetParam();
  const std::string version =
      c.version.empty() ? "" : answerElement("get_version", c.version);
  AgentLink link("<scenario>" + greetingElement(c.greeting) + version + kVersionAnswer + "</scenario>");
  LogTail log;
  const auto failure = thrown_error([&] { link.client(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), c.message);
  EXPECT_EQ(core_test::codes(*failure), (std::vector<int>{4, 1, 1, 3}));
  EXPECT_THAT(log.text(), HasSubstr(c.line));
  EXPECT_TRUE(link.agent->waitForEndOfFile(std::chrono::seconds(5)))
      << "the gate of a client that failed is closed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentBadGreeting,
    ::testing::Values(
        BadGreeting{"empty_data", "<packet><data/></packet>", "", "Incorrect response from ZBAgent.",
                    "Error: 'data' tag is emtpy in ZBA answer\n"},
        BadGreeting{"agent_error",
                    "<packet><data><x><error><code>5</code><message>busy</message></error></x>"
                    "</data></packet>",
                    "", "ZBAgent failed to process a request.",
                    "ZBAgent error code: 5\nZBAgent error message:\n" + kLine + "\nbusy" + kLine},
        BadGreeting{"not_xml", "hello", "", "Incorrect response from ZBAgent.",
                    "Error: Parse error in XML from ZBAgent"},
        BadGreeting{"wrong_root", "<answer/>", "", "Incorrect response from ZBAgent.",
                    "Error: Root element is not 'packet'"},
        BadGreeting{"version_without_system", "<packet><data><hello/></data></packet>",
                    answer("<other/>"), "Incorrect response from ZBAgent.",
                    "Error: ZBAgent answer not contain 'system' section\n"}),
    [](const ::testing::TestParamInfo<BadGreeting>& info) { return info.param.name; });

// Neither the greeting's id nor the version answer's is relied on: the
// version request is packet 0, and an answer of another id or of none
// connects; only another id is logged.
TEST(ZBAgentConnect, AVersionAnswerOfAnyIdConnects) {
  const std::string version = "<data><system><version>4.1.2</version></system></data></packet>";
  for (const char* head : {"<packet id=\"1\">", "<packet>"}) {
    AgentLink link("<scenario>" + greetingElement("<packet id=\"5\"><data><hello/></data></packet>") +
                   answerElement("get_version", head + version) + "</scenario>");
    LogTail log;
    std::unique_ptr<ZBAgentClient> client = link.client();
    EXPECT_TRUE(client->isConnected()) << head;
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("ZBAgent version: 4.1.2\n")) << head;
    EXPECT_EQ(text.find("ZBA answer 'id' is '1', the request's is '0'\n") != std::string::npos,
              std::string(head) != "<packet>")
        << head;
  }
}

TEST(ZBAgentConnect, AnAgentErrorInTheVersionAnswerIsOnlyReported) {
  AgentLink link("<scenario>" +
                 answerElement("get_version",
                               answer("<system><error><code>2</code><message>old</message></error>"
                                      "</system>")) +
                 "</scenario>");
  LogTail log;
  std::unique_ptr<ZBAgentClient> client = link.client();
  EXPECT_TRUE(client->isConnected());
  EXPECT_THAT(log.text(), HasSubstr("ERROR: ZBAgent error code: 2\n"));
  EXPECT_THAT(log.text(), HasSubstr("ZBAgent version: \n"));
}

TEST(ZBAgentInstance, AThrowingConstructorStoresNothingAndAStoredClientStays) {
  zbagent_client_testing::resetClient();
  std::vector<std::unique_ptr<AgentLink>> links;
  auto previous = zbagent_client_testing::setClientMaker([&]() -> ZBAgentClient* {
    // The first agent greets wrongly, every later one properly.
    links.push_back(std::make_unique<AgentLink>(
        links.empty() ? scenario("", greetingElement("<answer/>")) : scenario("")));
    return links.back()->client().release();
  });
  EXPECT_TRUE(thrown_error([] { ZBAgentClient::getInstance(); }));
  ZBAgentClient* first = ZBAgentClient::getInstance();
  EXPECT_EQ(links.size(), 2u) << "a second hand-over";
  EXPECT_TRUE(first->isConnected());
  EXPECT_EQ(ZBAgentClient::getInstance(), first);
  EXPECT_EQ(links.size(), 2u);
  zbagent_client_testing::resetClient();
  zbagent_client_testing::setClientMaker(previous);
}

TEST(ZBAgentInstance, TheProductClientWaitsThreeHundredSecondsForTheGreeting) {
  zbagent_client_testing::resetClient();
  Opsys::resetProcessState();
  Opsys::setOverrideEnvironment("rezer");
  ZBAgentClient* client = ZBAgentClient::getInstance();
  EXPECT_EQ(client->greetingLimit(), std::chrono::seconds(300));
  EXPECT_FALSE(client->isConnected());
  zbagent_client_testing::resetClient();
  Opsys::resetProcessState();
}

// ---- Template lists

TEST(ZBAgentTemplates, NodeListKeepsThisOsTemplatesAndIsReadOnce) {
  AgentLink link(scenario(answerElement("list-node", kNodeList) +
                          answerElement("list-container", kContainerList)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  LogTail log;
  EXPECT_TRUE(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources));
  std::vector<std::string> kept;
  for (const auto& r : client->getNodeTemplates()) kept.push_back(r.print());
  EXPECT_EQ(kept, (std::vector<std::string>{"tarvo8:kxtemplate:x86:debian-12-x86",
                                            "tarvo8-spam:kxtemplate:x86:debian-12-x86",
                                            "tarvo8-kmod:rpm:x86:debian-12-x86"}));
  const std::string text = log.text();
  const std::size_t reading = text.find("Reading a list of KX templates available on the node...\n");
  ASSERT_NE(reading, std::string::npos);
  EXPECT_NE(text.find("\ndone\n", reading), std::string::npos);
  EXPECT_THAT(text, HasSubstr("List of all templates on node:\n  tarvo8:kxtemplate:x86:debian-12-x86\n"));
  EXPECT_THAT(text, HasSubstr("  tarvo8-webmail:kxtemplate:x86:centos-5-x86\n"));
  EXPECT_THAT(text, HasSubstr("Remove templates with 'distributive' not 'debian-12-x86'\n"));

  LogTail again;
  EXPECT_TRUE(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources));
  EXPECT_EQ(link.agent->requests().size(), 3u) << "no second list request";
  EXPECT_EQ(occurrences(again.text(), "DEBUG: readTemplateListFromNode called twice"),
            2u);
}

TEST(ZBAgentTemplates, RecordsWithoutNameOrDistributive) {
  AgentLink link(scenario(
      answerElement("list-node",
                    answer("<pkgm>" + record(".tarvo8", "rpm", ".debian-12-x86") +
                           "<package><name>.nodist</name></package>"
                           "<package><type>rpm</type><distributive>debian-12-x86</distributive>"
                           "</package></pkgm>")) +
      answerElement("list-container", kContainerList)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  client->checkTemplates(&world.repository, &world.tree.manager, &world.sources);
  std::vector<std::string> kept;
  for (const auto& r : client->getNodeTemplates()) kept.push_back(r.print());
  EXPECT_EQ(kept, (std::vector<std::string>{"tarvo8:kxtemplate:x86:debian-12-x86",
                                            ":rpm::debian-12-x86"}));
}

struct Decision {
  std::string name;
  std::string node;       // empty: kNodeList
  std::string container;  // empty: kContainerList
  bool result;
  std::vector<std::string> lines;
  std::size_t requests;
};

class ZBAgentDecision : public ::testing::TestWithParam<Decision> {};

const std::string kNoBase = "Warning: an KX template for the base component was not found on the node.\n";
const std::string kStandard =
    "Warning: unable to install the product using KX templates because the standard templates "
    "were found inside the Container.\n";
const std::string kMalformed = "Warning: a malformed response was received from ZBAgent.\n";

TEST_P(ZBAgentDecision, DecidesAndSaysWhy) {
  const Decision& c = GetParam();
  AgentLink link(scenario(answerElement("list-node", c.node.empty() ? kNodeList : c.node) +
                          answerElement("list-container",
                                        c.container.empty() ? kContainerList : c.container)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  LogTail log;
  EXPECT_EQ(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources), c.result);
  std::size_t from = 0;
  const std::string text = log.text();
  for (const std::string& line : c.lines) {
    const std::size_t at = text.find(line, from);
    EXPECT_NE(at, std::string::npos) << line << "\nin order, in:\n" << text;
    if (at != std::string::npos) from = at + line.size();
  }
  EXPECT_EQ(link.agent->requests().size(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentDecision,
    ::testing::Values(
        Decision{"base_present", "", "", true, {}, 3},
        Decision{"base_without_dot",
                 answer("<pkgm>" + record("tarvo8", "rpm", ".debian-12-x86") + "</pkgm>"),
                 "", false, {kNoBase}, 2},
        Decision{"node_error",
                 answer("<pkgm><error><code>9</code><message>down</message></error></pkgm>"), "",
                 false,
                 {"ZBAgent error code: 9\n", "Warning: unable to read a list of templates from the node.\n",
                  kNoBase},
                 2},
        Decision{"node_without_pkgm", answer("<other/>"), "", false,
                 {"Error: ZBAgent answer not contain 'pkgm' section\n", kMalformed,
                  "Warning: unable to read a list of templates from the node.\n", kNoBase},
                 2},
        Decision{"standard_in_container", "",
                 answer("<pkgm>" + record("std", "standard", "") + "</pkgm>"), false,
                 {"Standard template detected on this VPS: std:standard:x86:\n", kStandard}, 3},
        Decision{"standard_reported", "",
                 answer("<pkgm><error><code>4</code><message>VE 101 has incompatible OS template "
                        "type (standard)</message></error></pkgm>"),
                 false, {"has incompatible OS template type (standard)", kStandard}, 3},
        Decision{"empty_container", "", answer("<pkgm/>"), true,
                 {"Warning: Template list in this VPS is empty\n"}, 3}),
    [](const ::testing::TestParamInfo<Decision>& info) { return info.param.name; });

TEST(ZBAgentTemplates, AMalformedListAnswerThrows) {
  AgentLink link(scenario(answerElement("list-node", "<answer/>")));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  const auto failure = thrown_error(
      [&] { client->checkTemplates(&world.repository, &world.tree.manager, &world.sources); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->getMessages().back(), "Incorrect response from ZBAgent.");
}

TEST(ZBAgentTemplates, MarksEveryComponentLackingANodeTemplateOnce) {
  AgentLink link(scenario(answerElement("list-node", kNodeList) +
                          answerElement("list-container", kContainerList)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  World world;
  world.webmail->selected = false;
  {
    const auto failure =
        thrown_error([&] { client->markAbsentComponents(&world.tree.manager, &world.repository); });
    ASSERT_TRUE(failure) << "the node list is not read yet";
    EXPECT_EQ(failure->getMessages().back(),
              "An internal error occured in ravel-kit, rev.303666 ZBAgentClient, line 265.");
  }
  ASSERT_TRUE(client->checkTemplates(&world.repository, &world.tree.manager, &world.sources));
  for (int run = 0; run < 2; ++run) {
    LogTail log;
    client->markAbsentComponents(&world.tree.manager, &world.repository);
    EXPECT_EQ(world.webmail->status, 4u);
    EXPECT_EQ(world.base->status, 1u);
    EXPECT_EQ(world.spam->status, 1u);
    EXPECT_EQ(world.plain->status, 1u);
    EXPECT_EQ(occurrences(log.text(), "Warning: Template for component"), 1u);
    EXPECT_THAT(log.text(), HasSubstr("Warning: Template for component 'webmail'  with name "
                                      "'tarvo8-webmail' not found\n"));
  }
}

// ---- Packages

struct PackageCase {
  std::string name;
  std::string answer;
  std::string result;  // printed package, or empty for null
  std::string line;
};

class ZBAgentQueryPackage : public ::testing::TestWithParam<PackageCase> {};

TEST_P(ZBAgentQueryPackage, GivesThePackageOrNull) {
  const PackageCase& c = GetParam();
  AgentLink link(scenario(answerElement("get_info", c.answer)));
  std::unique_ptr<ZBAgentClient> client = link.client();
  LogTail log;
  std::unique_ptr<Package> found(client->queryPackage("zf-a", "debian-12-x86"));
  if (c.result.empty()) {
    EXPECT_EQ(found, nullptr);
  } else {
    ASSERT_NE(found, nullptr);
    std::ostringstream printed;
    found->print(printed);
    EXPECT_EQ(printed.str(), c.result);
    EXPECT_EQ(found->getType(), 'u');
    EXPECT_EQ(found->getFilename(), "package_from_ZBAgent_get_info");
  }
  const std::string text = log.text();
  if (c.line.empty()) {
    EXPECT_THAT(text, Not(HasSubstr("Error")));
    EXPECT_THAT(text, Not(HasSubstr("Warning")));
  } else {
    EXPECT_THAT(text, HasSubstr(c.line));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZBAgentQueryPackage,
    ::testing::Values(
        PackageCase{"found",
                    answer("<pkgm><package><name>zf-a</name><version>1:2.0-3</version></package></pkgm>"),
                    "zf-a-1:2.0-3", ""},
        PackageCase{"empty_version",
                    answer("<pkgm><package><name>zf-a</name><version></version></package></pkgm>"), "",
                    ""},
        PackageCase{"no_version", answer("<pkgm><package><name>zf-a</name></package></pkgm>"), "", ""},
        PackageCase{"no_pkgm", answer("<x/>"), "",
                    "Error: ZBAgent answer not contain 'pkgm' section\n" + kMalformed},
        PackageCase{"agent_error",
                    answer("<pkgm><error><code>7</code><message>none</message></error></pkgm>"), "",
                    "ZBAgent error code: 7\n"},
        PackageCase{"no_package", answer("<pkgm/>"), "",
                    "ERROR: Not found 'package' tag in ZBAgent answer\n" + kMalformed}),
    [](const ::testing::TestParamInfo<PackageCase>& info) { return info.param.name; });

TEST(ZBAgentPlaceholders, OnePerSelectedTemplateSortedAfterTheList) {
  World world;
  world.base->kxTemplates = {"b"};
  world.spam->kxTemplates = {"a", "b"};
  world.webmail->selected = false;
  world.base->selected = world.spam->selected = true;
  ZBAgentClient client(testOs(""), [] { return nullptr; }, milliseconds(1), "/nonexistent");
  Package held("held", "1.0");
  cpkgs_t list = {&held};
  client.makeDummyPackages(list, &world.repository, &world.tree.manager);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], &held);
  for (std::size_t i = 1; i < 3; ++i) {
    std::ostringstream printed;
    list[i]->print(printed);
    EXPECT_EQ(printed.str(), i == 1 ? "a-1.0" : "b-1.0");
    EXPECT_EQ(list[i]->getType(), 'b');
    EXPECT_STREQ(list[i]->getArch(), "");
    delete list[i];
  }
  world.base->selected = world.spam->selected = false;
  cpkgs_t none;
  client.makeDummyPackages(none, &world.repository, &world.tree.manager);
  EXPECT_TRUE(none.empty());
}

}  // namespace
