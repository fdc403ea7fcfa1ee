/*
 * Runs a WebBackend on a second thread of the test process and drives it from the test's thread
 * over its socket. SetUp() brings process-wide state into a known condition, start() launches
 * run() and polls until the socket listens, and TearDown() asks the loop to exit, collects its end
 * and puts the state back. A command passes through request(), exchange() and parse() to become an
 * Answer. The two threads share calls_, whose mutex also guards probeWork_.
 */
#include "webui/tests/backend_harness.h"

#include <sys/stat.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/progress.h"
#include "core/tests/time_factor.h"
#include "core/xml_guard.h"
#include "error_reports/error_report.h"
#include "log/log.h"
#include "messages/messages.h"
#include "micro_updates/mu_installed_db.h"
#include "services/options.h"
#include "webserver/transport/tests/raw_client.h"
#include "webui/web_server.h"

#ifndef ZIRADIZI_FIXTURE_SOURCE
#error "ZIRADIZI_FIXTURE_SOURCE must name tests/fixtures/update-source/"
#endif

namespace backend_test {

namespace {

// The build descriptions of the fixture fit this system.
const std::vector<std::string> kDebian12 = {
    "--override-os-name",    "Linux", "--override-os-vendor", "Debian",
    "--override-os-version", "12",    "--override-os-arch",   "x86_64"};

// A missing path, a file of another type or a socket with a mode other than 0600 all count as not
// yet listening, so start() keeps polling. lstat() does not follow a symbolic link, so a link at
// the path does not count either.
bool listening(const std::string& path) {
  struct stat status {};
  // The mode is set once the socket listens.
  return ::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
         (status.st_mode & 07777) == 0600;
}

// TinyXML's Attribute() and getenv() return null for something absent, and a std::string must not
// be built from null.
std::string optional(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace

// The first match wins. An absent attribute and an empty one both give ""; a test that must tell
// them apart has to look into `attributes`.
std::string Answer::attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  return "";
}

// Walks the tree with an explicit stack, so settings nested in groups, choices or other settings
// are found too. A refused value "x" without value_set gives "x||error", an accepted one "x||".
std::string settingState(const std::string& text, const std::string& id) {
  TiXmlDocument document;
  tinybind::guardedParse(document, text);
  std::vector<const TiXmlElement*> pending;
  if (document.RootElement() != nullptr) pending.push_back(document.RootElement());
  while (!pending.empty()) {
    const TiXmlElement* element = pending.back();
    pending.pop_back();
    if (element->ValueStr() == "setting" && optional(element->Attribute("id")) == id) {
      return optional(element->Attribute("value")) + "|" +
             optional(element->Attribute("value_set")) + "|" +
             (element->FirstChildElement("error") != nullptr ? "error" : "");
    }
    // Children are pushed first to last and popped from the back, so of two sibling settings with
    // the same id the later one is reported.
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      pending.push_back(child);
    }
  }
  return "(absent)";
}

void BackendHarness::SetUp() {
  options_test::OptionsTest::SetUp();
  // The log is open (a job's console capture needs it) and keeps debug
  // lines.
  core_test::LogTail open;
  // The tests read the log file; standard error stays quiet.
  Log::setConsoleThreshold(-1);
  // Set before the options are built, so a test can still put another source here ahead of
  // buildOptions() or start().
  source_ = ZIRADIZI_FIXTURE_SOURCE;
  MUInstalledDB::setDbPath(inHome(".ziradizi/microupdates.xml"));
  error_report_testing::setToolPaths(tools_ / "bin/send-error-report",
                                     tools_ / "sbin/send-error-report");
  error_report_testing::resetProcessState();
  unsetenv("RK_WEB_UI_SESSION_ID");
  Progress::resetCancel();
}

void BackendHarness::TearDown() {
  if (running()) {
    try {
      // The loop may end between the running() check and the connection. The exchange then throws,
      // which is no failure here, because finish() below reports how the loop ended.
      exchange(request("exit"));
    } catch (const std::exception&) {
    }
  }
  // A test that did not collect the end of the back end's loop itself
  // (finish) still sees it when the loop threw.
  if (const std::exception_ptr thrown = finish()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the back end's loop ended with an exception: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "the back end's loop ended with an exception";
    }
  }
  // Comes after finish(), because the runner thread works on this object through a plain pointer.
  backend_.reset();
  error_report_testing::setToolPaths("", "");
  error_report_testing::resetProcessState();
  MUInstalledDB::setDbPath("");
  web_server_testing::forgetWebSecret();
  unsetenv("RK_WEB_UI_SESSION_ID");
  Progress::resetCancel();
  Log::setConsoleThreshold(0);
  options_test::OptionsTest::TearDown();
}

void BackendHarness::buildOptions(std::vector<std::string> args) {
  std::vector<std::string> all = {
      "zedeviduv_ozozirovi", "--web-interface", "--without-ssl", "--source", source_, "--target",
      target_.path()};
  all.insert(all.end(), kDebian12.begin(), kDebian12.end());
  all.insert(all.end(), args.begin(), args.end());
  buildInstance(all);
}

WebBackendSettings BackendHarness::settings() {
  WebBackendSettings settings;
  settings.transport.socketPath = socketPath();
  settings.transport.waitTimeout = 1h;
  settings.transport.clientLimit = 10s;
  settings.restartPause = 0ms;
  settings.cancelWait = 2s;
  // The recorders hold their own shared_ptr to the record, so it stays alive for as long as any
  // copy of the settings does.
  std::shared_ptr<Calls> calls = calls_;
  const std::string path = socketPath();
  settings.makeRepository = []() { return new Repository; };
  settings.startWebServer = [calls](int& pid) {
    std::lock_guard<std::mutex> lock(calls->mutex);
    ++calls->serverStarts;
    pid = 0;
  };
  settings.stopWebServer = [calls, path](const int&) {
    std::lock_guard<std::mutex> lock(calls->mutex);
    ++calls->serverStops;
    // Records the order of the shutdown: whether the socket file was still there when the web
    // server was stopped.
    calls->socketAtStop = core_test::lexists(path);
  };
  settings.downloadNewVersion = [](const SourceUrl&) {
    throw error(4, 1, 1, 2) << "no download in this test";
  };
  settings.restart = [calls](char** argv) {
    std::lock_guard<std::mutex> lock(calls->mutex);
    // Copies the words up to the terminating null pointer, so the record does not depend on the
    // caller's argv afterwards.
    std::vector<std::string> words;
    for (char** word = argv; *word != nullptr; ++word) words.push_back(*word);
    calls->restarts.push_back(words);
    calls->restartSession = optional(std::getenv("RK_WEB_UI_SESSION_ID"));
    calls->restartSecret = optional(std::getenv("WEB_SECRET"));
  };
  return settings;
}

void BackendHarness::start() { start(settings()); }

void BackendHarness::start(const WebBackendSettings& settings) {
  // Options a test has built itself are kept; options_ counts only when there is no instance yet.
  if (!Options::hasInstance()) buildOptions(options_);
  backend_ = std::make_unique<WebBackend>(settings);
  backend_->setCommand("test_probe", [this](WebBackend& backend, const tinybind::ConstElement&) {
    std::function<void(WebBackend&)> work;
    {
      std::lock_guard<std::mutex> lock(calls_->mutex);
      // Copied under the lock but run outside it: the mutex is not recursive, so work that locks
      // calls_->mutex itself would otherwise deadlock.
      work = probeWork_;
    }
    if (work) work(backend);
  });
  WebBackend* backend = backend_.get();
  // std::launch::async forces a thread. Under the default policy the call could be deferred, and
  // the polling below would never see a socket.
  runner_ = std::async(std::launch::async, [backend] { backend->run(); });
  const auto limit = std::chrono::steady_clock::now() + core_test::time_bound(30s);
  while (!listening(socketPath())) {
    // Stops the wait at once when run() has already ended, instead of using up the time limit. The
    // future is left uncollected, so finish() can still return the exception.
    if (runner_.wait_for(0s) == std::future_status::ready) {
      FAIL() << "the back end ended before it listened";
    }
    ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the back end does not listen";
    std::this_thread::sleep_for(5ms);
  }
}

// get() makes the future invalid, so the exception is handed out once and a later call returns
// null. A timeout returns null as well, but has already recorded a failure.
std::exception_ptr BackendHarness::finish(std::chrono::milliseconds limit) {
  if (!runner_.valid()) return nullptr;
  if (runner_.wait_for(core_test::time_bound(limit)) != std::future_status::ready) {
    ADD_FAILURE() << "the back end did not end";
    return nullptr;
  }
  try {
    runner_.get();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

bool BackendHarness::running() const {
  return runner_.valid() && runner_.wait_for(0s) != std::future_status::ready;
}

std::string BackendHarness::exchange(const std::string& document) {
  webui_test::RawClient client(socketPath());
  // The frame is the size in bytes, a line feed and the document: "<request/>" is sent as
  // "10\n<request/>". The answer's first line is cut off in the same way, and an answer without a
  // line feed becomes "".
  client.send(std::to_string(document.size()) + "\n" + document);
  const std::string answer = client.readAll();
  const std::size_t lineEnd = answer.find('\n');
  return lineEnd == std::string::npos ? std::string() : answer.substr(lineEnd + 1);
}

std::string BackendHarness::request(const std::string& command,
                                    const std::map<std::string, std::string>& attributes) {
  TiXmlElement element("command");
  element.SetAttribute("value", command);
  // Built through TinyXML, so special characters in the values are escaped. An attribute named
  // "value" would replace the command itself.
  for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
  TiXmlElement root("request");
  // InsertEndChild() stores a copy, so the element must be complete by now.
  root.InsertEndChild(element);
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  root.Accept(&printer);
  return printer.Str();
}

Answer BackendHarness::parse(const std::string& text) {
  Answer answer;
  answer.text = text;
  TiXmlDocument document;
  tinybind::guardedParse(document, text);
  const TiXmlElement* root = document.RootElement();
  // Without a root element `parsed` stays false and only the text is filled in.
  if (root == nullptr) return answer;
  answer.parsed = true;
  for (const TiXmlAttribute* attribute = root->FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next()) {
    answer.attributes.emplace_back(attribute->Name(), attribute->Value());
  }
  if (const TiXmlElement* page = root->FirstChildElement("page")) {
    answer.page = optional(page->Attribute("id"));
  }
  return answer;
}

Answer BackendHarness::send(const std::string& command,
                            const std::map<std::string, std::string>& attributes) {
  return parse(exchange(request(command, attributes)));
}

Answer BackendHarness::sendDocument(const std::string& document) {
  return parse(exchange(document));
}

Answer BackendHarness::probe(const std::function<void(WebBackend&)>& work) {
  {
    std::lock_guard<std::mutex> lock(calls_->mutex);
    // Stored before the command is sent, as the back end's thread fetches it while handling
    // "test_probe". It stays set until the next probe.
    probeWork_ = work;
  }
  return send("test_probe");
}

void BackendHarness::expectUserCancel(const std::exception_ptr& end) {
  ASSERT_NE(end, nullptr) << "the back end served on after the signal";
  try {
    std::rethrow_exception(end);
  } catch (const error& e) {
    // The error's text ends with a line feed that the catalogue message lacks.
    EXPECT_EQ(e.getText(), Messages::getMessage("user_canceled") + "\n");
  } catch (...) {
    ADD_FAILURE() << "the back end ended with something else than the user's cancel";
  }
}

}  // namespace backend_test
