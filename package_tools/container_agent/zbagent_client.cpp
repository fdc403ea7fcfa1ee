/*
 * Talks to the container agent in XML packets, to find out whether its templates can serve the
 * selected components and to have it install them. The constructor connects and checks the
 * greeting; after that a request is built on initPacket, sent by exchange and its answer checked
 * by parseAnswer. checkTemplates fills the node's and the container's template lists, which
 * markAbsentComponents and prepareInstallQuery then read, so it has to run first. Transport
 * failures and malformed packets throw. An error reported inside a well-formed answer makes the
 * list and package queries return false or null, while install throws for it.
 */
#include "package_tools/container_agent/zbagent_client.h"

#include <tinyxml.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include <boost/format.hpp>

#include "core/checked_pointer"
#include "core/error.h"
#include "components/component_manager.h"
#include "package_tools/container_agent/zbagent_gate.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/xml_guard.h"
#include "error_reports/error_report_stream.h"
#include "loader/source_manager.h"
#include "log/log.h"
#include "messages/messages.h"
#include "packages/deb_package.h"
#include "packages/repository.h"
#include "packages/rpm_package.h"

const char ZBAgentClient::kProtocolVersion[] = "3.0.3";
const char ZBAgentClient::kVeinfoPath[] = "/proc/zb/veinfo";

namespace {

// The failures of the agent's road: class system, no retry advice, the
// system stable, support needed.
error agentError(const char* key) {
  error e(4, 1, 1, 3);
  e << message(key);
  return e;
}

const std::string kDashes(42, '-');


// The process-wide client and what makes it (the tests put in their own).
std::mutex g_instanceMutex;
// Both pointers are read and replaced only under g_instanceMutex. The lock covers finding or
// making the client, not the calls made on it afterwards.
std::unique_ptr<ZBAgentClient> g_instance;
std::function<ZBAgentClient*()> g_maker;

// The record lines "  name:type:platform:distributive\n" at one level.
void logRecords(int level, const std::vector<ZBAgentClient::ZBADataPackage>& records) {
  for (const ZBAgentClient::ZBADataPackage& record : records) {
    LogStream(level) << "  " + record.print() + "\n";
  }
}

}  // namespace

// Seams of the tests (declared in package_tools/tests/zbagent_test_support.h,
// not part of the product's interface).
namespace zbagent_client_testing {

// Returns the previous maker, so that the caller can put it back. A client that already exists
// stays in use: the new maker counts from the first getInstance after resetClient.
std::function<ZBAgentClient*()> setClientMaker(std::function<ZBAgentClient*()> maker) {
  const std::lock_guard<std::mutex> lock(g_instanceMutex);
  std::swap(maker, g_maker);
  return maker;
}

// Destroys the client, so pointers that getInstance returned earlier must not be used any more.
// The next getInstance makes a new one.
void resetClient() {
  const std::lock_guard<std::mutex> lock(g_instanceMutex);
  g_instance.reset();
}

}  // namespace zbagent_client_testing

// ---- ZBADataPackage

ZBAgentClient::ZBADataPackage::ZBADataPackage(const TiXmlElement& package)
    : name(childText(package, "name")),
      version(childText(package, "version")),
      type(childText(package, "type")),
      platform(childText(package, "platform")),
      distributive(childText(package, "distributive")) {
  // A leading dot marks a KX template and overrides the type the agent sent: ".web" becomes "web"
  // of type "kxtemplate". Look-ups by name rely on the dot being gone.
  if (!name.empty() && name[0] == '.') {
    name.erase(0, 1);
    type = "kxtemplate";
  }
  // Here the dot only goes, without touching the type: ".os-5" becomes "os-5", the form that is
  // compared with the OS template name.
  if (!distributive.empty() && distributive[0] == '.') distributive.erase(0, 1);
}

std::string ZBAgentClient::ZBADataPackage::print() const {
  // The version is left out, so two records that differ only in it print alike.
  return name + ":" + type + ":" + platform + ":" + distributive;
}

// ---- The process-wide client

ZBAgentClient* ZBAgentClient::getInstance() {
  // The lock is held while the client is made, so two threads cannot both make one; the second
  // waits until the first has connected. If the constructor throws, g_instance stays empty and the
  // next call tries again. A client that merely failed to connect is kept, without another
  // attempt.
  const std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_instance) g_instance.reset(g_maker ? g_maker() : new ZBAgentClient());
  return g_instance.get();
}

// ---- Connecting

ZBAgentClient::ZBAgentClient()
    : ZBAgentClient(Opsys(), [] { return zb::PacketGate::create(kChannel); }, kGreetingLimit,
                    kVeinfoPath) {}

ZBAgentClient::ZBAgentClient(const Opsys& os, GateFactory makeGate,
                             std::chrono::milliseconds greetingLimit, const std::string& veinfoPath)
    : greetingLimit_(greetingLimit), veinfoPath_(veinfoPath) {
  // This return leaves the client without a gate, and exchange refuses to work without one. The
  // returns further down likewise come before `connected` is set, so checkTemplates answers false
  // and the caller can go another way.
  if (os.getEnvironment() != "zb") {
    LogStream(2) << "ZBAgentClient(): You are not under Zentrabox." << std::endl;
    return;
  }
  LogStream(0) << message("zbagent_using");
  try {
    gate.reset(makeGate());
  } catch (const std::exception& e) {
    LogStream(0) << message("err_zbagent_connect_rsn") + e.what() << std::endl;
    return;
  } catch (...) {
    // An object that is not derived from std::exception has no text to show, so this message gives
    // no reason.
    LogStream(0) << message("err_zbagent_connect") << std::endl;
    return;
  }

  // The greeting is waited for with a deadline on the read itself, not an
  // alarm: SIGALRM would end the installer.
  std::string greeting;
  try {
    // A greeting that cannot be read only leaves the client unconnected. One that was read but is
    // malformed, or carries an error, throws further down and so ends the construction.
    greeting = gate->readWithin(greetingLimit_);
  } catch (const zb::EnvironmentError& e) {
    LogStream(0) << message("process_failed") << std::endl;
    LogStream(1) << std::string("Error during connect to ZBAgent:: ") + e.what() << std::endl;
    return;
  }
  LogStream(0) << message("process_done") << std::endl;

  TiXmlDocument document;
  const TiXmlElement* data = parseAnswer(document, greeting);
  // An error in the greeting is looked for inside the first child of 'data', whatever that child
  // is called.
  const TiXmlElement* first = data->FirstChildElement();
  if (first == nullptr) {
    LogStream(1) << "Error: 'data' tag is emtpy in ZBA answer" << std::endl;
    throw agentError("err_zbag_emptydta");
  }
  if (hasErrorElement(*first)) {
    LogStream(1) << formatAgentError(*first, greeting) << std::endl;
    throw agentError("err_zbag_error");
  }
  LogStream(0) << message("zbagent_ready") << std::endl;
  // checkTemplates goes by this flag, whereas exchange goes by the gate. If getVersion throws
  // below, the construction fails and the flag is lost with the object.
  connected = true;

  const std::string version = getVersion();
  LogStream(1) << "ZBAgent version: " + version << std::endl;
  LogStream(1) << std::string("Use agent protocol version: ") + kProtocolVersion << std::endl;
}

ZBAgentClient::~ZBAgentClient() = default;

std::string ZBAgentClient::getVersion() {
  // The request is packet/data/system/get_version and, unlike the "pkgm" requests, has no "target"
  // element.
  TiXmlElement packet("packet");
  initPacket(packet);
  // LinkEndChild takes ownership of the new element, so the whole tree is freed with `packet` and
  // the pointers kept here are valid only as long as it lives.
  TiXmlElement* data = packet.LinkEndChild(new TiXmlElement("data"))->ToElement();
  TiXmlElement* system = data->LinkEndChild(new TiXmlElement("system"))->ToElement();
  system->LinkEndChild(new TiXmlElement("get_version"));

  const std::string answer = exchange(packet);
  TiXmlDocument document;
  const TiXmlElement* answerData = parseAnswer(document, answer, packet);
  const TiXmlElement* answerSystem = answerData->FirstChildElement("system");
  if (answerSystem == nullptr) {
    LogStream(1) << "Error: ZBAgent answer not contain 'system' section" << std::endl;
    throw agentError("err_zbag_emptysys");
  }
  if (hasErrorElement(*answerSystem)) {
    LogStream(0) << "ERROR: " + formatAgentError(*answerSystem, answer) << std::endl;
    // The version is only wanted for the log, so an error from the agent gives "" here and the
    // connection stands. An answer without the 'system' section throws instead.
    return std::string();
  }
  return childText(*answerSystem, "version");
}

// ---- The packet layer

void ZBAgentClient::initPacket(TiXmlElement& packet) {
  // The packet takes the current number and the counter moves on, so consecutive requests differ
  // in their ids.
  packet.SetAttribute("id", nextPacketId++);
  packet.SetAttribute("version", kProtocolVersion);
}

// The text is passed as it is: TinyXML escapes characters such as '&' and '<' when the packet is
// printed.
void ZBAgentClient::addTextElement(TiXmlElement& parent, const std::string& name,
                                   const std::string& text) {
  TiXmlElement* element = parent.LinkEndChild(new TiXmlElement(name))->ToElement();
  element->LinkEndChild(new TiXmlText(text));
}

// Gives the first text node directly below the first child of that name; comments before it are
// skipped and text in deeper elements is not found. A missing child and a child without text both
// give "", so callers cannot tell them apart.
std::string ZBAgentClient::childText(const TiXmlElement& parent, const std::string& name) {
  const TiXmlElement* child = parent.FirstChildElement(name);
  if (child == nullptr) return std::string();
  for (const TiXmlNode* node = child->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) return text->ValueStr();
  }
  return std::string();
}

// Looks at direct children only. The caller must pass the element that would hold the error: the
// first child of 'data' for the greeting, the 'system' or the 'pkgm' section for other answers.
bool ZBAgentClient::hasErrorElement(const TiXmlElement& element) {
  return element.FirstChildElement("error") != nullptr;
}

std::string ZBAgentClient::exchange(const TiXmlElement& packet) {
  // Asking a client without a gate is a caller's mistake: only a connected
  // client is asked anything.
  if (!gate) throw internal_error("ZBAgentClient", __LINE__);
  std::string request;
  request << packet;
  request += '\n';
  LogStream(3) << "sending package: '''" + request + "'''" << std::endl;

  LogStream(1) << "Sending request to ZBAgent...";
  try {
    gate->write(request);
  } catch (const zb::EnvironmentError& e) {
    LogStream(1) << std::string("An error: ") + e.what() << std::endl;
    // The gate's exception becomes an `error`, the type that install catches for its report, with
    // the gate's own text put into the message.
    throw error(4, 1, 1, 3) << boost::format(message("err_zbag_sendrq")) % e.what();
  }
  LogStream(1) << "done" << std::endl;

  LogStream(1) << "Waiting response from ZBAgent with installation result...";
  std::string answer;
  try {
    // No time limit is given here, unlike for the greeting: the same call also waits for the
    // result of a whole installation.
    answer = gate->read();
  } catch (const zb::EnvironmentError& e) {
    LogStream(1) << std::string("An error: ") + e.what() << std::endl;
    throw error(4, 1, 1, 3) << boost::format(message("err_zbag_recvans")) % e.what();
  }
  LogStream(1) << "done" << std::endl;
  LogStream(3) << "read packet: '''" + answer + "'''" << std::endl;
  return answer;
}

// The result points into `document`, so the caller has to keep the document alive while using it.
// It is never null: text that does not parse, a missing root, a root other than 'packet' and a
// missing 'data' each throw.
TiXmlElement* ZBAgentClient::parseAnswer(TiXmlDocument& document, const std::string& answer) {
  const tinybind::ParseResult parsed = tinybind::guardedParse(document, answer);
  if (!parsed.ok()) {
    LogStream(1) << "Error: Parse error in XML from ZBAgent: " + document.ValueStr() + ": " +
                        parsed.description
                 << std::endl;
    throw agentError("err_zbag_parseans");
  }
  TiXmlElement* root = document.RootElement();
  if (root == nullptr) {
    LogStream(1) << "Error: No root element in ZBA answer (not an XML document?)" << std::endl;
    throw agentError("err_zbag_badans");
  }
  if (root->ValueStr() != "packet") {
    LogStream(1) << "Error: Root element is not 'packet'" << std::endl;
    throw agentError("err_zbag_unknans");
  }
  TiXmlElement* data = root->FirstChildElement("data");
  if (data == nullptr) {
    LogStream(1) << "Error: no 'data' element in ZBA answer" << std::endl;
    throw agentError("err_zbag_emptydta");
  }
  return data;
}

TiXmlElement* ZBAgentClient::parseAnswer(TiXmlDocument& document, const std::string& answer,
                                         const TiXmlElement& request) {
  TiXmlElement* data = parseAnswer(document, answer);
  // The agent's ids are not relied on: the answer that follows a request is
  // its answer, whatever id it carries (or none). A differing one is noted
  // for whoever reads the log after an agent that answered out of turn.
  const char* answerId = document.RootElement()->Attribute("id");
  const char* requestId = request.Attribute("id");
  // With a request id of "7", an answer with "8" is noted, while one with "7" or with no id passes
  // without a word.
  if (answerId != nullptr && (requestId == nullptr || std::string(answerId) != requestId)) {
    LogStream(2) << "ZBA answer 'id' is '" << answerId << "', the request's is '"
                 << (requestId == nullptr ? "" : requestId) << "'" << std::endl;
  }
  return data;
}

// `element` must have an 'error' child, which callers make sure of with hasErrorElement, and
// `answer` must be the raw text that `element` was parsed from.
std::string ZBAgentClient::formatAgentError(const TiXmlElement& element, const std::string& answer) {
  const TiXmlElement* failure = element.FirstChildElement("error");
  if (failure == nullptr) throw internal_error("ZBAgentClient", 891);
  const std::string code = childText(*failure, "code");
  std::string text = childText(*failure, "message");
  // The agent's own spacing, line breaks and entities, as received.
  static const std::string kOpen = "<message>";
  // The parsed message stays in use when the tag does not appear in exactly this form, for
  // instance when it has attributes.
  const std::size_t open = answer.find(kOpen);
  if (open != std::string::npos) {
    // For "<message>No</message>" starting at offset 20, `from` is 29 and `close` 31, so the two
    // characters "No" are taken.
    const std::size_t from = open + kOpen.size();
    const std::size_t close = answer.find("</message>");
    // The comparison also protects the unsigned subtraction: with `close` before `from` the length
    // would wrap round to a huge number. An empty message, where both are equal, keeps the parsed
    // text.
    if (close != std::string::npos && close > from) text = answer.substr(from, close - from);
  }
  return "ZBAgent error code: " + code + "\nZBAgent error message:\n" + kDashes + "\n" + text +
         kDashes + "\n";
}

// Builds packet/data/pkgm/<operation> and returns the innermost element for the caller to fill.
// That element belongs to `packet`, which must start out empty, as a second call would add a
// second 'target' and 'data'.
TiXmlElement* ZBAgentClient::pkgmRequest(TiXmlElement& packet, const char* operation) {
  initPacket(packet);
  addTextElement(packet, "target", "pkgm");
  TiXmlElement* data = packet.LinkEndChild(new TiXmlElement("data"))->ToElement();
  TiXmlElement* pkgm = data->LinkEndChild(new TiXmlElement("pkgm"))->ToElement();
  return pkgm->LinkEndChild(new TiXmlElement(operation))->ToElement();
}

// Hands back the raw answer as well as the parsed tree, because formatAgentError needs both; the
// result points into `document`. Null means that the 'pkgm' section is missing, which has been
// logged by then. An error inside the section is left for the caller to check.
const TiXmlElement* ZBAgentClient::exchangeForPkgm(const TiXmlElement& packet,
                                                    TiXmlDocument& document, std::string& answer) {
  answer = exchange(packet);
  const TiXmlElement* pkgm = parseAnswer(document, answer, packet)->FirstChildElement("pkgm");
  if (pkgm == nullptr) {
    LogStream(1) << "Error: ZBAgent answer not contain 'pkgm' section" << std::endl;
    LogStream(0) << message("err_zbagent_resp") << std::endl;
  }
  return pkgm;
}

// ---- Template lists

std::string ZBAgentClient::getVeid() const {
  std::ifstream file(veinfoPath_);
  if (!file) {
    LogStream(1) << std::string("Error: no ") + kVeinfoPath + " file, can't get this VPS ID"
                 << std::endl;
    return std::string();
  }
  std::string veid;
  // Takes the first word of the file, up to white space, and leaves the rest unread. An empty file
  // gives "", as a missing one does.
  file >> veid;
  return veid;
}

bool ZBAgentClient::listTemplates(bool fromNode, std::vector<ZBADataPackage>& list) {
  TiXmlElement packet("packet");
  TiXmlElement* request = pkgmRequest(packet, "list");
  // The container's id is what tells the two requests apart: with it the agent is asked for this
  // container's templates, without it for the node's.
  if (!fromNode) addTextElement(*request, "veid", getVeid());
  TiXmlElement* options = request->LinkEndChild(new TiXmlElement("options"))->ToElement();
  addTextElement(*options, "type", "apps");

  std::string answer;
  TiXmlDocument document;
  const TiXmlElement* answerPkgm = exchangeForPkgm(packet, document, answer);
  if (answerPkgm == nullptr) return false;
  if (hasErrorElement(*answerPkgm)) {
    const std::string text = formatAgentError(*answerPkgm, answer);
    LogStream(0) << text << std::endl;
    // This wording in the agent's error is the only sign looked for. The flag lets
    // isStandardTemplateUsed answer true although the container's list stays empty. The search
    // runs over the text made by formatAgentError, so a change there must keep the agent's message
    // whole.
    if (text.find("has incompatible OS template type (standard)") != std::string::npos) {
      stdTemplateReported = true;
    }
    return false;
  }
  for (const TiXmlElement* record = answerPkgm->FirstChildElement("package"); record != nullptr;
       record = record->NextSiblingElement("package")) {
    // Records are appended, and only after the checks above, so a return of false leaves `list` as
    // it was.
    list.emplace_back(*record);
  }
  LogStream(0) << message("process_done") << std::endl;
  return true;
}

void ZBAgentClient::readTemplateListFromNode(SourceManager* sourceManager) {
  // A list with entries counts as read. An empty one is asked for again, whether the request
  // failed or no template matched the OS.
  if (!nodeTemplates.empty()) {
    LogStream(3) << "DEBUG: readTemplateListFromNode called twice" << std::endl;
    return;
  }
  progressStep("reading_node_kxlist", message("reading_node_kxlist"));
  if (!listTemplates(true, nodeTemplates)) {
    LogStream(0) << message("err_read_node_kxlist") << std::endl;
    return;
  }
  LogStream(2) << "List of all templates on node:\n";
  logRecords(2, nodeTemplates);

  const std::string osTemplate =
      checked_pointer<SystemBuildData>(checked_pointer<SourceManager>(sourceManager)->systemData)
          ->getOsTemplateName();
  LogStream(3) << "Remove templates with 'distributive' not '" + osTemplate + "'" << std::endl;
  std::vector<ZBADataPackage> kept;
  for (ZBADataPackage& record : nodeTemplates) {
    // The match is exact. Kept records are moved out, so the old vector holds hollow entries until
    // the swap below replaces it.
    if (record.distributive == osTemplate) kept.push_back(std::move(record));
  }
  nodeTemplates.swap(kept);
  LogStream(3) << "Templates list for this OS is:\n";
  logRecords(3, nodeTemplates);

  // The questions asked of the narrowed list are only whether a template of
  // a name exists: one look-up each.
  nodeKxTemplates_.clear();
  // The map stores positions in the narrowed list, so it has to be built after the swap. Any later
  // change of nodeTemplates needs the map built anew, or nodeTemplate would return the wrong
  // records.
  for (std::size_t i = 0; i < nodeTemplates.size(); ++i) {
    if (nodeTemplates[i].type == "kxtemplate") nodeKxTemplates_.emplace(nodeTemplates[i].name, i);
  }
}

void ZBAgentClient::readTemplateListFromVPS() {
  if (!containerTemplates.empty()) {
    LogStream(3) << "DEBUG: readTemplateListFromNode called twice" << std::endl;
    return;
  }
  progressStep("reading_vps_kxlist", message("reading_vps_kxlist"));
  // A failure does not throw here: the list just stays empty, and prepareInstallQuery would then
  // treat each template as not yet in the container. Unlike the node's list, this one is not
  // narrowed to the OS template.
  if (listTemplates(false, containerTemplates)) {
    LogStream(2) << "Templates list in this VPS is:\n";
    logRecords(2, containerTemplates);
  }
}

const ZBAgentClient::ZBADataPackage* ZBAgentClient::nodeTemplate(const std::string& name) const {
  // Finds only records of type "kxtemplate" for this OS, as nothing else enters the map. The
  // pointer is valid until nodeTemplates changes.
  const auto found = nodeKxTemplates_.find(name);
  return found == nodeKxTemplates_.end() ? nullptr : &nodeTemplates[found->second];
}

bool ZBAgentClient::hasBaseTemplatesOnNode(ComponentManager* componentManager) const {
  if (nodeTemplates.empty()) {
    LogStream(1) << "Template list on node for this OS is empty" << std::endl;
    return false;
  }
  const std::vector<std::string> names =
      checked_pointer<ComponentManager>(componentManager)->getMainComponent("")->kxTemplates;
  // Every template of the main component must be there; the first one missing decides. A main
  // component that names no templates passes, provided the node's list is not empty.
  for (const std::string& name : names) {
    const ZBADataPackage* record = nodeTemplate(name);
    if (record == nullptr) {
      LogStream(3) << "Template for base component with name '" + name + "' is not found\n";
      return false;
    }
    LogStream(2) << "Found template for base component on node: " + record->print() << std::endl;
  }
  LogStream(1) << "KX template(s) for base component is found on node" << std::endl;
  return true;
}

bool ZBAgentClient::isStandardTemplateUsed() const {
  if (containerTemplates.empty()) {
    // An empty list does not by itself mean a standard template: that takes the agent's refusal,
    // noted by listTemplates. Otherwise the list is reported as empty and the answer is no.
    if (stdTemplateReported) return true;
    LogStream(1) << "Warning: Template list in this VPS is empty" << std::endl;
    return false;
  }
  for (const ZBADataPackage& record : containerTemplates) {
    if (record.type == "standard") {
      LogStream(1) << "Standard template detected on this VPS: " + record.print() << std::endl;
      return true;
    }
  }
  return false;
}

bool ZBAgentClient::checkTemplates(Repository* /*repository*/, ComponentManager* componentManager,
                                   SourceManager* sourceManager) {
  if (!connected) return false;
  // The node is asked first because a missing base template settles the matter without a request
  // for the container's list. A result of true also guarantees that nodeTemplates has entries,
  // which markAbsentComponents demands.
  readTemplateListFromNode(sourceManager);
  if (!hasBaseTemplatesOnNode(componentManager)) {
    LogStream(0) << message("no_base_kx") << std::endl;
    return false;
  }
  readTemplateListFromVPS();
  if (!isStandardTemplateUsed()) return true;
  LogStream(0) << message("std_tmpl_detected") << std::endl;
  return false;
}

void ZBAgentClient::markAbsentComponents(ComponentManager* componentManager,
                                         Repository* /*repository*/) const {
  LogStream(3) << "Checking for all components have KX templates..." << std::endl;
  // The node's list must have been read, and found holding templates, by
  // checkTemplates first.
  if (nodeTemplates.empty()) throw internal_error("ZBAgentClient", 265);

  class AbsentMarker : public ComponentManager::Visitor {
   public:
    explicit AbsentMarker(const ZBAgentClient& client) : client_(client) {}
    // One missing template is enough: a component that needs A and B, with only A on the node,
    // becomes unavailable at B and the loop ends. A component without templates is left as it is.
    void visit(RkComponent* component) override {
      for (const std::string& name : component->kxTemplates) {
        if (client_.nodeTemplate(name) != nullptr) continue;
        LogStream(1) << "Warning: Template for component '" + component->name + "'  with name '" +
                            name + "' not found\n";
        component->setUnavailable();
        return;
      }
    }

   private:
    const ZBAgentClient& client_;
  };
  AbsentMarker marker(*this);
  checked_pointer<ComponentManager>(componentManager)->accept(marker);
}

// ---- Packages

Package* ZBAgentClient::queryPackage(const std::string& name, const std::string& distributive) {
  // The caller owns the returned package. Null stands for a missing 'pkgm' section, an error from
  // the agent, a missing 'package' element and a record without a version; transport failures and
  // malformed packets throw.
  TiXmlElement packet("packet");
  TiXmlElement* info = pkgmRequest(packet, "get_info");
  TiXmlElement* package = info->LinkEndChild(new TiXmlElement("package"))->ToElement();
  addTextElement(*package, "name", name);
  addTextElement(*package, "type", "rpm");
  addTextElement(*package, "distributive", distributive);

  std::string answer;
  TiXmlDocument document;
  const TiXmlElement* answerPkgm = exchangeForPkgm(packet, document, answer);
  if (answerPkgm == nullptr) return nullptr;
  if (hasErrorElement(*answerPkgm)) {
    LogStream(0) << formatAgentError(*answerPkgm, answer) << std::endl;
    return nullptr;
  }
  const TiXmlElement* answerPackage = answerPkgm->FirstChildElement("package");
  if (answerPackage == nullptr) {
    LogStream(1) << "ERROR: Not found 'package' tag in ZBAgent answer" << std::endl;
    LogStream(0) << message("err_zbagent_resp") << std::endl;
    return nullptr;
  }
  const ZBADataPackage record(*answerPackage);
  if (record.version.empty()) return nullptr;
  // The smart pointer frees the package if one of the setters throws; release then passes it to
  // the caller.
  std::unique_ptr<Package> found(new Package(record.name, record.version));
  found->setFilename("package_from_ZBAgent_get_info");
  found->setType('u');
  return found.release();
}

void ZBAgentClient::makeDummyPackages(cpkgs_t& list, Repository* /*repository*/,
                                      ComponentManager* componentManager) {
  for (const std::string& name :
       checked_pointer<ComponentManager>(componentManager)->getKXTemplListToInstall()) {
    std::unique_ptr<Package> placeholder(new Package(name, "1.0"));
    placeholder->setType('b');
    // Released only after push_back has succeeded: if the list cannot grow, the smart pointer
    // still frees the placeholder. From then on it belongs to the caller, which is why
    // InstallZBAgent::resolveAll adopts the new entries.
    list.push_back(placeholder.get());
    placeholder.release();
  }
}

// ---- Installation

void ZBAgentClient::prepareInstallQuery(TiXmlElement& packet, Repository* repository,
                                        ComponentManager* componentManager) {
  initPacket(packet);
  addTextElement(packet, "target", "pkgm");
  // The sections are built apart and linked in at the end, when it is known which are needed. A
  // section that is not linked, or an exception on the way, leaves the freeing to the smart
  // pointers.
  std::unique_ptr<TiXmlElement> data(new TiXmlElement("data"));
  std::unique_ptr<TiXmlElement> pkgm(new TiXmlElement("pkgm"));
  std::unique_ptr<TiXmlElement> install(new TiXmlElement("install"));
  std::unique_ptr<TiXmlElement> update(new TiXmlElement("update"));
  addTextElement(*install, "veid", getVeid());
  addTextElement(*update, "veid", getVeid());

  const checked_pointer<ComponentManager> components(componentManager);
  std::set<std::string> installedTemplates;
  // Only the names are compared, whatever the type of the record. The list comes from
  // checkTemplates and is not read again here.
  for (const ZBADataPackage& record : containerTemplates) installedTemplates.insert(record.name);

  std::vector<std::string> toUpdate;
  std::vector<std::string> toInstall;
  for (const std::string& name : components->getKXTemplListToInstall()) {
    // May live on the stack because InsertEndChild adds a copy. LinkEndChild would take over the
    // pointer itself and delete it later.
    TiXmlElement package("package");
    addTextElement(package, "name", name);
    addTextElement(package, "type", "zbtemplate");
    // Decides between the two sections: if the container has A, and A and B are wanted, A goes
    // into 'update' and B into 'install'.
    const bool held = installedTemplates.count(name) != 0;
    (held ? *update : *install).InsertEndChild(package);
    (held ? toUpdate : toInstall).push_back(name);
  }

  // The packages of the selected components whose templates are all in the
  // container (or that have none) and that are not installed yet.
  class getNewPackagesInUpgradedComponents : public ComponentManager::Visitor {
   public:
    getNewPackagesInUpgradedComponents(Repository* repository,
                                       const std::set<std::string>& installedTemplates)
        : repository_(repository), installedTemplates_(installedTemplates) {}
    void visit(RkComponent* component) override {
      if (!component->selected) return;
      for (const std::string& name : component->kxTemplates) {
        // Leaves the whole component out: with templates A and B, of which the container has only
        // A, none of its packages is listed.
        if (installedTemplates_.count(name) == 0) return;
      }
      for (Package* package : component->packages) {
        if (package == nullptr) continue;
        // The look-up goes by name alone; the version the component wants plays no part in it.
        if (repository_->findSystemPackage(package->getName()) == nullptr) result.push_back(package);
      }
    }
    std::vector<Package*> result;

   private:
    checked_pointer<Repository> repository_;
    // Held by reference, so the visitor must not outlive the set; here both are locals of
    // prepareInstallQuery.
    const std::set<std::string>& installedTemplates_;
  };
  getNewPackagesInUpgradedComponents upgraded(repository, installedTemplates);
  components->accept(upgraded);

  std::vector<std::string> newPackages;
  for (const Package* package : upgraded.result) {
    std::string text;
    // The two package systems join name and version differently: "foo" in version "1.2-3" is
    // written "foo-1.2-3" for RPM and "foo=1.2-3" for Debian.
    if (dynamic_cast<const RPMPackage*>(package) != nullptr) {
      text = std::string(package->getName()) + "-" + package->getVersion().getFullVersion();
    } else if (dynamic_cast<const DebPackage*>(package) != nullptr) {
      text = std::string(package->getName()) + "=" + package->getVersion().getFullVersion();
    } else {
      // Thrown while the query is still being built, so the agent has not been asked to change
      // anything yet.
      throw error(3, 1, 1, 3) << "New package: Unsupported pkg type: " << printed(*package);
    }
    TiXmlElement element("package");
    addTextElement(element, "name", text);
    addTextElement(element, "type", "rpm");
    install->InsertEndChild(element);
    newPackages.push_back(package->getName());
  }

  LogStream(0) << message("kxlist_to_upgrade") << toUpdate << std::endl;
  LogStream(0) << message("kxlist_to_install") << toInstall << std::endl;
  LogStream(0) << message("zbagent_new_packages") << newPackages << std::endl;

  if (!toUpdate.empty()) pkgm->LinkEndChild(update.release());
  // New packages are put into 'install' too, so they are enough to send that section even when no
  // template is new. release is needed because LinkEndChild takes ownership.
  if (!toInstall.empty() || !newPackages.empty()) pkgm->LinkEndChild(install.release());
  data->LinkEndChild(pkgm.release());
  packet.LinkEndChild(data.release());
}

void ZBAgentClient::install(const cpkgs_t& /*resolved*/, Repository* repository,
                            ComponentManager* componentManager) {
  try {
    progressStep("installing_using_kx", message("installing_using_kx"));
    TiXmlElement packet("packet");
    // The query comes from the component manager and not from the resolved list, so the
    // placeholders have no influence on what the agent is told to install.
    prepareInstallQuery(packet, repository, componentManager);
    progressStep("install_start", message("install_start"));

    std::string answer;
    TiXmlDocument document;
    const TiXmlElement* pkgm = exchangeForPkgm(packet, document, answer);
    // An installation the agent did not confirm is no success.
    if (pkgm == nullptr) throw agentError("err_zbag_emptydta");
    if (hasErrorElement(*pkgm)) {
      // The agent's own explanation goes out here, as the error thrown next carries only the
      // general message.
      ErrorReportStream(0) << formatAgentError(*pkgm, answer) << std::endl;
      throw agentError("err_zbag_error");
    }
    LogStream(2) << "Following packages were installed from KX templates:\n";
    for (const TiXmlElement* package = pkgm->FirstChildElement("package"); package != nullptr;
         package = package->NextSiblingElement("package")) {
      LogStream(2) << "  " + ZBADataPackage(*package).print() << std::endl;
    }
    LogStream(0) << message("zbagent_succeed") << std::endl;
  } catch (const error& e) {
    // After a cancel the error is just passed on, without a failure report.
    if (!Progress::isCancelled()) {
      ErrorReportStream(-1) << "ZBAgent failed to install packages:" << std::endl;
      ErrorReportStream(-1) << "Error: " << e.getText() << std::endl;
    }
    // A bare throw passes on the caught object itself, with its codes and messages intact.
    throw;
  }
}
