#ifndef ZIRADIZI_WEBUI_TESTS_BACKEND_HARNESS_H
#define ZIRADIZI_WEBUI_TESTS_BACKEND_HARNESS_H

// The in-process harness of the web back end: a WebBackend with test
// settings (a socket in a temporary directory, short limits, recording
// web-server and restart functions) runs in a thread of its own, driven
// from the test's thread through the socket, one connection per request.
// The test's own command "test_probe" (setProbe) runs a function on the
// back end's thread, so that a test reads or prepares the state where the
// loop itself would.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/tests/test_support.h"
#include "driver/tests/options_support.h"
#include "webui/web_backend.h"

namespace backend_test {

using namespace std::chrono_literals;

// What the outside functions of the back end were asked to do.
struct Calls {
  std::mutex mutex;
  int serverStarts = 0;
  int serverStops = 0;
  // The socket file existed when the web server was stopped.
  bool socketAtStop = false;
  // Each restart's argument vector, and the two variables the new installer
  // would find in its environment then.
  std::vector<std::vector<std::string>> restarts;
  std::string restartSession;
  std::string restartSecret;
};

// The root's attributes of an answer, in their order.
using Attributes = std::vector<std::pair<std::string, std::string>>;

// A parsed answer: the root's attributes in order, the document's text.
struct Answer {
  std::string text;
  Attributes attributes;
  std::string attribute(const std::string& name) const;
  // The id of the first `page` child; "" when there is none.
  std::string page;
  bool parsed = false;
};

// The `setting` of that id in a parameters answer (`text`), as
// "<value>|<value_set>|error" (the last part empty when the setting has no
// `error` child); "(absent)" when the answer has none.
std::string settingState(const std::string& text, const std::string& id);

class BackendHarness : public options_test::OptionsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The process-wide options of a run over the shared fixture update source
  // (tests/fixtures/update-source) or `source_`, for Debian 12 on x86_64,
  // with `args` after them.
  void buildOptions(std::vector<std::string> args = {});
  // The settings of the runs: the test's socket, limits and recorders; the
  // repositories are empty, so that no machine package database is read.
  WebBackendSettings settings();

  // Makes the back end and runs it in its own thread; returns once its
  // socket accepts connections.
  void start();
  void start(const WebBackendSettings& settings);
  // Waits for run() to end (at most `limit`, in the plain build) and
  // returns what it threw (null when it returned).
  std::exception_ptr finish(std::chrono::milliseconds limit = 30s);
  bool running() const;
  // Expects `end` (what finish() returned) to be the user's cancel
  // ("user_canceled").
  static void expectUserCancel(const std::exception_ptr& end);

  // One request and its answer text (without the length line).
  std::string exchange(const std::string& document);
  // The request of one command with its attributes, and its parsed answer.
  static std::string request(const std::string& command,
                             const std::map<std::string, std::string>& attributes = {});
  Answer send(const std::string& command,
              const std::map<std::string, std::string>& attributes = {});
  Answer sendDocument(const std::string& document);
  static Answer parse(const std::string& text);

  // Runs `work` on the back end's thread (as the command "test_probe") and
  // returns once it has; its answer is returned.
  Answer probe(const std::function<void(WebBackend&)>& work);

  std::string socketPath() const { return dir_ / "backend.sock"; }

  std::string source_;
  // The options start() builds when none are built yet.
  std::vector<std::string> options_;
  core_test::TempDir dir_;
  core_test::TempDir target_;
  core_test::TempDir tools_;
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
  std::unique_ptr<WebBackend> backend_;
  std::future<void> runner_;
  std::function<void(WebBackend&)> probeWork_;
};

}  // namespace backend_test

#endif
