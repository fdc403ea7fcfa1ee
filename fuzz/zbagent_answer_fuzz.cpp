// The container agent's answers: the input is the byte stream the agent
// writes into the answer pipe (NUL-terminated packets). The packet gate
// frames it, and each packet goes through the client's answer reader (the
// guarded parse and the envelope checks), the records of its "package"
// elements and the agent-error text, and is read once more as the answer to
// a request whose id is the packet's place after the greeting: accepted
// exactly when the first reading accepts it, whatever its "id".
// Then the same stream is played to a client: the greeting, the version
// answer and one package look-up.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <tinyxml.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/error.h"
#include "package_tools/container_agent/zbagent_client.h"
#include "package_tools/container_agent/zbagent_gate.h"
#include "core/opsys.h"
#include "fuzz/fuzz_support.h"

namespace {

// A gate whose answers are the input (a memory file read to its end) and
// whose requests go nowhere.
zb::PacketGate* gateOver(const std::uint8_t* data, std::size_t size) {
  const int answers = ::memfd_create("zbagent-answers", MFD_CLOEXEC);
  const int requests = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (answers < 0 || requests < 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(answers, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  ::lseek(answers, 0, SEEK_SET);
  return new zb::PacketGateImpl(answers, requests);
}

// Whether the answer is accepted as the answer to a request of that id.
bool acceptedFor(const std::string& text, int requestId) {
  TiXmlElement request("packet");
  request.SetAttribute("id", requestId);
  TiXmlDocument document;
  try {
    ZBAgentClient::parseAnswer(document, text, request);
  } catch (const error&) {
    return false;
  }
  return true;
}

void readAnswer(const std::string& text, int requestId) {
  TiXmlDocument document;
  const TiXmlElement* data = nullptr;
  try {
    data = ZBAgentClient::parseAnswer(document, text);
  } catch (const error&) {
    if (acceptedFor(text, requestId)) std::abort();
    return;
  }
  if (data == nullptr || data->ValueStr() != "data") std::abort();
  if (!acceptedFor(text, requestId)) std::abort();
  for (const TiXmlElement* part = data->FirstChildElement(); part != nullptr;
       part = part->NextSiblingElement()) {
    if (ZBAgentClient::hasErrorElement(*part)) {
      const std::string report = ZBAgentClient::formatAgentError(*part, text);
      if (report.compare(0, 20, "ZBAgent error code: ") != 0) std::abort();
    }
    for (const TiXmlElement* record = part->FirstChildElement("package"); record != nullptr;
         record = record->NextSiblingElement("package")) {
      const ZBAgentClient::ZBADataPackage package(*record);
      // A leading dot marks a template and is taken off; any other name stays.
      const std::string raw = ZBAgentClient::childText(*record, "name");
      const bool dotted = !raw.empty() && raw[0] == '.';
      if (package.name != (dotted ? raw.substr(1) : raw)) std::abort();
      if (dotted && package.type != "kxtemplate") std::abort();
      package.print();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::setUp();
  {
    std::unique_ptr<zb::PacketGate> gate(gateOver(data, size));
    std::size_t consumed = 0;
    // The greeting answers no request; the version request is packet 0.
    int requestId = -1;
    for (;;) {
      std::string packet;
      try {
        packet = gate->read();
      } catch (const zb::IOError&) {
        break;
      }
      // A packet holds no NUL and the packets never take more than was sent.
      if (packet.find('\0') != std::string::npos) std::abort();
      consumed += packet.size() + 1;
      if (consumed > size) std::abort();
      readAnswer(packet, requestId++);
    }
  }
  try {
    ZBAgentClient client(Opsys("Linux", "Debian", "12", "i686", "zb"),
                         [=] { return gateOver(data, size); }, std::chrono::milliseconds(1000),
                         "/nonexistent/veinfo");
    if (client.isConnected()) {
      std::unique_ptr<Package> package(client.queryPackage("zf-a", "debian-12-x86"));
      if (package && package->getType() != 'u') std::abort();
    }
  } catch (const error&) {
  }
  return 0;
}
