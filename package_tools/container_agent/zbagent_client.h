#ifndef ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_ZBAGENT_CLIENT_H
#define ZIRADIZI_PACKAGE_TOOLS_CONTAINER_AGENT_ZBAGENT_CLIENT_H

// `ZBAgentClient`: the program's one client of the Zentrabox container agent
// ("ZBAgent"), which installs package templates ("KX templates") and
// packages inside a container from the host.
//
// The process-wide client (getInstance) connects on first use: inside a
// container (OS environment "zb") it opens the packet gate (zbagent_gate.h)
// on channel 10, waits at most kGreetingLimit for the agent's greeting and
// asks the agent's version. An agent that is absent or unreachable leaves
// the client unconnected for the rest of the run; a greeting that arrives
// but is not acceptable is an `error` and stores no client.
//
// Every request is an XML "packet" (attributes "id", counted from 0, and
// "version" "3.0.3"), printed in TinyXML's compact stream form and followed
// by "\n"; exactly one answer is read after each request and taken as its
// answer, whatever "id" it carries. Answers go through the guarded XML
// parse (core/xml_guard.h), so a deep or huge answer ends in "Incorrect
// response from ZBAgent." rather than a crash.
//
// The configurator (zbagent_configurator.h) asks checkTemplates whether
// templates can serve this installation, marks the components whose
// templates the node lacks, and looks single packages up; the installer
// (install_zbagent.h) takes placeholders of the templates as its resolved
// list and hands the installation to install.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/opsys.h"
#include "packages/package.h"

class ComponentManager;
class Repository;
class SourceManager;
class TiXmlDocument;
class TiXmlElement;

namespace zb {
class PacketGate;
}

class ZBAgentClient {
 public:
  // One package or template as the agent describes it.
  struct ZBADataPackage {
    ZBADataPackage() = default;
    // From an answer's "package" element: the texts of its children "name",
    // "version", "type", "platform" and "distributive" (empty when absent).
    // The agent marks templates by a leading dot in the name: it is taken
    // off and the type becomes "kxtemplate". A leading dot of the
    // distributive is taken off too.
    explicit ZBADataPackage(const TiXmlElement& package);
    // "name:type:platform:distributive" (no version), for the log.
    std::string print() const;

    std::string name;
    std::string version;
    std::string type;
    std::string platform;
    std::string distributive;
  };

  // Creates the gate to the agent; throws the gate's errors.
  using GateFactory = std::function<zb::PacketGate*()>;

  // The agent protocol version every packet carries.
  static const char kProtocolVersion[];
  // The container's id file.
  static const char kVeinfoPath[];
  // The channel of the link device that leads to the package manager.
  static constexpr int kChannel = 10;
  // How long the agent may take to greet: an agent that never greets must
  // not hold the installer, yet a busy host may be slow to answer. Past it
  // the agent counts as unreachable.
  static constexpr std::chrono::milliseconds kGreetingLimit{std::chrono::seconds(300)};

  // The process-wide client, created (and connected) on first use under a
  // mutex. A constructor that throws stores nothing: the next call tries
  // again.
  static ZBAgentClient* getInstance();

  // Connects to the agent of this machine: the detected OS, the link device
  // of the container, kGreetingLimit and kVeinfoPath.
  ZBAgentClient();
  // Connects through another OS description, gate, greeting limit and id
  // file.
  ZBAgentClient(const Opsys& os, GateFactory makeGate, std::chrono::milliseconds greetingLimit,
                const std::string& veinfoPath);
  ~ZBAgentClient();
  ZBAgentClient(const ZBAgentClient&) = delete;
  ZBAgentClient& operator=(const ZBAgentClient&) = delete;

  // True when the installation can go through templates: connected, the
  // node offers the base component's templates for this container's OS
  // template, and the container holds no standard template. Reads the
  // node's and the container's template lists on the way (each once). The
  // repository is not used.
  bool checkTemplates(Repository* repository, ComponentManager* componentManager,
                      SourceManager* sourceManager);
  // Gives every component (selected or not) whose first template missing on
  // the node is named in a warning the status error (4). The node's list
  // must have been read and found non-empty. The repository is not used.
  void markAbsentComponents(ComponentManager* componentManager, Repository* repository) const;
  // The agent's package of that name for the distributive: a new package
  // owned by the caller (type 'u'), or null when the agent names none.
  Package* queryPackage(const std::string& name, const std::string& distributive);
  // Appends to `list` one new placeholder package "<template>-1.0" (type
  // 'b', no architecture) per template of the selected components, sorted;
  // the caller owns them. The repository is not used.
  void makeDummyPackages(cpkgs_t& list, Repository* repository, ComponentManager* componentManager);
  // Fills the root "packet" with the install request of the selected
  // components: templates the container holds go to "update", the others
  // to "install" with the new packages of the components whose templates
  // are all in the container. Logs the three lists on the console.
  void prepareInstallQuery(TiXmlElement& packet, Repository* repository,
                           ComponentManager* componentManager);
  // The whole installation through the agent: one install request and its
  // answer. `resolved` is not read. Every failure is an `error`; unless the
  // run was cancelled, the error report first gets "ZBAgent failed to
  // install packages:" and the error's text.
  void install(const cpkgs_t& resolved, Repository* repository, ComponentManager* componentManager);

  bool isConnected() const { return connected; }
  std::chrono::milliseconds greetingLimit() const { return greetingLimit_; }
  const std::vector<ZBADataPackage>& getNodeTemplates() const { return nodeTemplates; }
  const std::vector<ZBADataPackage>& getContainerTemplates() const { return containerTemplates; }

  // ---- The packet layer (public for its tests).

  // Sets "id" (the counter, then counted up) and "version".
  void initPacket(TiXmlElement& packet);
  // Appends <name>text</name> to the parent.
  static void addTextElement(TiXmlElement& parent, const std::string& name,
                             const std::string& text);
  // The first text node inside the first child element `name`; "" when
  // there is none.
  static std::string childText(const TiXmlElement& parent, const std::string& name);
  static bool hasErrorElement(const TiXmlElement& element);
  // Sends the packet and returns the answer's text.
  std::string exchange(const TiXmlElement& packet);
  // Parses the answer into `document` and returns its "data" element; the
  // answer's attributes are not examined.
  static TiXmlElement* parseAnswer(TiXmlDocument& document, const std::string& answer);
  // The same for the answer to `request`; an "id" other than the request's
  // is only logged (level 2).
  static TiXmlElement* parseAnswer(TiXmlDocument& document, const std::string& answer,
                                   const TiXmlElement& request);
  // The text reporting the "error" child of `element`; the message is taken
  // raw from the answer text where it can be.
  static std::string formatAgentError(const TiXmlElement& element, const std::string& answer);

 private:
  std::string getVersion();
  bool listTemplates(bool fromNode, std::vector<ZBADataPackage>& list);
  std::string getVeid() const;
  void readTemplateListFromNode(SourceManager* sourceManager);
  void readTemplateListFromVPS();
  bool hasBaseTemplatesOnNode(ComponentManager* componentManager) const;
  bool isStandardTemplateUsed() const;
  // Fills the root "packet" as a package-manager request (attributes,
  // "target", "data", "pkgm") and returns the new operation element.
  TiXmlElement* pkgmRequest(TiXmlElement& packet, const char* operation);
  // Sends the packet, keeps the answer's text in `answer` and parses it into
  // `document`; returns the answer's "pkgm" element, or null after logging
  // that it has none.
  const TiXmlElement* exchangeForPkgm(const TiXmlElement& packet, TiXmlDocument& document,
                                      std::string& answer);
  // The node's record of a "kxtemplate" of that name, or null.
  const ZBADataPackage* nodeTemplate(const std::string& name) const;

  int nextPacketId = 0;
  bool connected = false;
  bool stdTemplateReported = false;
  std::unique_ptr<zb::PacketGate> gate;
  std::vector<ZBADataPackage> nodeTemplates;
  std::vector<ZBADataPackage> containerTemplates;

  std::chrono::milliseconds greetingLimit_;
  std::string veinfoPath_;
  // The first "kxtemplate" record of each name in nodeTemplates, made once
  // the node's list is narrowed to this OS.
  std::unordered_map<std::string, std::size_t> nodeKxTemplates_;
};

#endif
