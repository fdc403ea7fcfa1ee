// What the container-agent tests share: the seams of the process-wide
// client (defined with the client, declared only here), and AgentLink, a
// scripted agent on a thread of its own wired to a packet gate over two
// pipes, from which a client is built through its internal constructor.

#ifndef ZIRADIZI_PACKAGE_TOOLS_TESTS_ZBAGENT_TEST_SUPPORT_H
#define ZIRADIZI_PACKAGE_TOOLS_TESTS_ZBAGENT_TEST_SUPPORT_H

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "package_tools/tests/scripted_agent.h"
#include "package_tools/container_agent/zbagent_client.h"
#include "package_tools/container_agent/zbagent_gate.h"
#include "core/opsys.h"
#include "core/tests/time_factor.h"

namespace zbagent_client_testing {
// Makes the client that getInstance stores from now on (empty: the
// product's); returns the maker held before.
std::function<ZBAgentClient*()> setClientMaker(std::function<ZBAgentClient*()> maker);
// Deletes the stored client: the next getInstance makes a new one.
void resetClient();
}  // namespace zbagent_client_testing

namespace zbagent_test {

// The OS of the tests: Debian 12 on i686 with the given environment word.
inline Opsys testOs(const std::string& environment = "zb") {
  return Opsys("Linux", "Debian", "12", "i686", environment);
}

// Two pipes between a packet gate and a scripted agent on its own thread.
class AgentLink {
 public:
  explicit AgentLink(const std::string& scenarioXml)
      : agent(std::make_unique<ScriptedAgent>(Scenario::parse(scenarioXml))) {}

  // The gate's side, made once; the agent starts playing then.
  zb::PacketGate* makeGate() {
    int request[2];
    int answer[2];
    if (::pipe2(request, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    agent->start(request[0], answer[1]);
    return new zb::PacketGateImpl(answer[0], request[1]);
  }

  // A client over this link, with the given greeting limit and id file.
  std::unique_ptr<ZBAgentClient> client(
      std::chrono::milliseconds greetingLimit = core_test::time_bound(std::chrono::milliseconds(10000)),
      const std::string& veinfo = "/nonexistent/veinfo", const std::string& environment = "zb") {
    return std::make_unique<ZBAgentClient>(testOs(environment), [this] { return makeGate(); },
                                           greetingLimit, veinfo);
  }

  std::unique_ptr<ScriptedAgent> agent;
};

// An answer packet holding `inner` inside "data".
inline std::string answer(const std::string& inner) {
  return "<packet id=\"{id}\" version=\"3.0.3\"><data>" + inner + "</data></packet>";
}

// XML text escaped for an element of a scenario.
inline std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

// A scenario's answer element for OP holding the text, with more
// attributes when given (" action=\"silent\"").
inline std::string answerElement(const std::string& op, const std::string& text,
                                 const std::string& attributes = "") {
  return "<answer op=\"" + op + "\"" + attributes + ">" + escaped(text) + "</answer>";
}

inline std::string greetingElement(const std::string& text, const std::string& attributes = "") {
  return "<greeting" + attributes + ">" + escaped(text) + "</greeting>";
}

}  // namespace zbagent_test

#endif
