/*
 * Runs a real WebBackend on its own thread inside the test process and talks to it over a socket
 * in a scratch directory. The constructor fixes process-wide state (OS detection, options,
 * configurator maker), start() builds the back end and its thread, ask() wraps a command for
 * exchange(), and stop() ends the loop. The destructor resets that shared state, so two instances
 * must not overlap in one process. Answer parses a reply for the tests to inspect.
 */
#include "webui/backend/tests/page_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "core/opsys.h"
#include "core/xml_guard.h"
#include "driver/options/options.h"
#include "driver/options/settings_file.h"
#include "sources/source_url.h"
#include "updates/error_report.h"
#include "webui/transport/tests/raw_client.h"

namespace page_test {

namespace {

// Searches depth first in document order: a child is compared before its descendants, and these
// before its next sibling. The starting element itself is not compared.
const TiXmlElement* findBelow(const TiXmlElement& element, const std::string& name) {
  for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (child->ValueStr() == name) return child;
    if (const TiXmlElement* found = findBelow(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

PageBackend::PageBackend(const std::string& sourceDirectory, const std::string& vendor,
                         const std::string& version, const std::string& arch)
    : target_(scratch_ / "target"), socket_(scratch_ / "socket") {
  Opsys::resetProcessState();
  Opsys::setDetectionSource("/nonexistent-os-root", [] {
    return Opsys::KernelNames{"Linux", "x86_64"};
  });
  Opsys::setOverrideVendor(vendor);
  Opsys::setOverrideVersion(version);
  Opsys::setOverrideArch(arch);
  error_report_testing::setConsentDirectory(scratch_ / "consent");

  Options::resetInstance();
  char program[] = "zedeviduv_ozozirovi";
  // Shaped like main's argv: the null pointer ends the array and is not part of the count of 1.
  char* argv[] = {program, nullptr};
  Options::saveArguments(1, argv);
  Options& options = Options::instance(home_.path());
  options.source = SourceUrl(sourceDirectory + "/products.inf3");
  options.target = target_;
  installComponentSettingsSource();
  // The replaced maker is kept for the destructor. Until a test sets its own, the back end gets
  // null configurators.
  previousMaker_ = ::setConfiguratorMaker([] { return nullptr; });
}

PageBackend::~PageBackend() {
  // Still joinable means that the loop was not stopped yet; destroying a joinable std::thread
  // would terminate the process.
  if (loop_.joinable()) {
    try {
      stop();
    } catch (...) {
      ADD_FAILURE() << "the back end ended with an exception";
    }
  }
  // Destroyed while the options and the OS state it ran with are still in place.
  backend_.reset();
  ::setConfiguratorMaker(previousMaker_);
  error_report_testing::setConsentDirectory("");
  Options::resetInstance();
  Options::saveArguments(0, nullptr);
  Opsys::resetProcessState();
}

void PageBackend::setConfiguratorMaker(ConfiguratorMaker maker) {
  ::setConfiguratorMaker(maker ? maker : [] { return nullptr; });
}

void PageBackend::setSkipCleanup(bool skip) { Options::instance().skipCleanup = skip; }

void PageBackend::start() {
  WebBackendSettings settings;
  settings.transport.socketPath = socket_;
  settings.transport.clientLimit = std::chrono::seconds(10);
  // No child process is started; pid 0 stands for no web server.
  settings.startWebServer = [](int& pid) { pid = 0; };
  settings.stopWebServer = [](const int&) {};
  settings.restart = [](char**) { throw std::runtime_error("no restart in the test"); };
  backend_ = std::make_unique<WebBackend>(settings);
  // The state is filled before the thread exists, so this needs no locking.
  WebBackendState& state = backend_->state();
  state.settingsHome = home_.path();
  // Nothing installed: no system package database is read.
  state.repository.reset(new Repository);
  loop_ = std::thread([this] {
    try {
      backend_->run();
    } catch (...) {
      // An exception leaving the thread's function would terminate the process, so it is kept for
      // stop() to rethrow.
      ended_ = std::current_exception();
    }
  });
  // The socket file's appearance is the sign that the loop listens; the wait is limited to about 5
  // s (500 times 10 ms).
  for (int tries = 0; tries < 500 && !core_test::lexists(socket_); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string PageBackend::exchange(const std::string& document) {
  webui_test::RawClient client(socket_);
  // A request is its byte count in decimal, a newline, then the document: a 12-byte document goes
  // out behind "12\n".
  client.send(std::to_string(document.size()) + "\n" + document);
  const std::string framed = client.readAll();
  // Only the first newline ends the length line, so later ones stay in the answer. A reply without
  // a newline gives "".
  const std::string::size_type line = framed.find('\n');
  return line == std::string::npos ? std::string() : framed.substr(line + 1);
}

std::string PageBackend::ask(const std::string& command, const std::string& attributes,
                             const std::string& children) {
  // The arguments are pasted in unescaped, so callers pass text that is already valid XML.
  return exchange("<request><command value=\"" + command + "\"" +
                  (attributes.empty() ? "" : " " + attributes) + "/>" + children + "</request>");
}

void PageBackend::stop() {
  // Makes a second call harmless, such as the destructor's after a test has stopped the loop
  // itself.
  if (!loop_.joinable()) return;
  exchange("<request><command value=\"exit\"/></request>");
  loop_.join();
  // Read only after the join, which makes the thread's write to ended_ visible here.
  if (ended_) std::rethrow_exception(ended_);
}

Answer::Answer(const std::string& text) : text(text) {
  const bool parsed = tinybind::guardedParse(document_, text).ok();
  EXPECT_TRUE(parsed) << text;
  root_ = document_.RootElement();
  // Keeps root_ non-null, so the accessors work after a failed parse.
  if (root_ == nullptr) root_ = &empty_;
}

const TiXmlElement* Answer::find(const std::string& name) const { return findBelow(root(), name); }

std::string Answer::attribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value == nullptr ? std::string() : value;
}

}  // namespace page_test
