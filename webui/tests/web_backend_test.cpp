// The web command loop in-process: its start and end, the malformed
// requests, handler failures turned into answers, the failure record of the
// catalogue step, the start page, the inactivity time-out and the session
// id.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/error.h"
#include "core/progress.h"
#include "core/tests/test_support.h"
#include "log/log.h"
#include "messages/messages.h"
#include "webui/tests/backend_harness.h"
#include "webui/web_ui.h"

namespace {

using backend_test::Answer;
using backend_test::Attributes;
using backend_test::BackendHarness;
using core_test::LogTail;
using namespace std::chrono_literals;

class WebLoop : public BackendHarness {};

// A termination signal whose handler (Progress::noteTerminationSignal) did
// not interrupt the loop's wait: no EINTR reaches it, yet the run ends with
// the user's cancel, at once.
class SignalledLoop : public BackendHarness {
 protected:
  void SetUp() override {
    BackendHarness::SetUp();
    Progress::terminationWake().open();
  }
  void expectCanceledAtOnce() {
    expectUserCancel(finish(5s));
    if (HasFatalFailure()) return;
    EXPECT_EQ(calls_->serverStops, 1);
    EXPECT_FALSE(core_test::lexists(socketPath()));
  }
};

// The kernel ran the handler on another thread (here the test's) while the
// loop waited.
TEST_F(SignalledLoop, AHandlerOnAnotherThreadEndsTheWait) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  send("get_current_page");
  Progress::noteTerminationSignal(SIGTERM);
  expectCanceledAtOnce();
}

// The handler ran on the loop's thread while it served a request, before
// its wait began.
TEST_F(SignalledLoop, AHandlerDuringARequestEndsTheNextWait) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  probe([](WebBackend&) { Progress::noteTerminationSignal(SIGINT); });
  expectCanceledAtOnce();
}

TEST(WebBackendSettingsTest, TheProductWaitsHalfAnHourAndAMinutePerConnection) {
  const WebBackendSettings settings = productWebBackendSettings();
  EXPECT_EQ(settings.transport.socketPath, "/tmp/zizezore_dezad_erirez");
  EXPECT_EQ(settings.transport.waitTimeout, std::chrono::seconds(1800));
  EXPECT_EQ(settings.transport.clientLimit, std::chrono::seconds(60));
  EXPECT_EQ(settings.restartPause, std::chrono::seconds(2));
  EXPECT_EQ(settings.cancelWait, std::chrono::seconds(20));
  EXPECT_TRUE(settings.makeRepository && settings.startWebServer && settings.stopWebServer &&
              settings.downloadNewVersion && settings.restart);
}

// "exit" is answered; the web server is stopped while the socket still
// exists, then the socket goes; run() returns.
TEST_F(WebLoop, ExitIsAnsweredAndEndsTheLoopAfterTheTeardown) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  const Answer page = send("get_current_page");
  EXPECT_EQ(page.attributes, (Attributes{{"status", "ok"}}));
  EXPECT_EQ(page.page, "releases");
  const Answer exit = send("exit");
  EXPECT_EQ(exit.text,
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?><ziradizi status="ok" />)");
  EXPECT_EQ(finish(), nullptr);
  EXPECT_EQ(calls_->serverStarts, 1);
  EXPECT_EQ(calls_->serverStops, 1);
  EXPECT_TRUE(calls_->socketAtStop);
  EXPECT_FALSE(core_test::lexists(socketPath()));
}

// Each malformed request is answered as the table says, and the loop goes
// on: the next request is answered normally.
TEST_F(WebLoop, MalformedRequestsAreAnsweredAndTheLoopGoesOn) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  const std::string noRoot = "no XML root node in request package\n";
  struct Row {
    std::string request;
    Attributes attributes;
    std::string page;
  };
  const Row rows[] = {
      {"", {{"status", "error"}, {"error_message", noRoot}, {"error_class", "internal"}}, ""},
      {"hello", {{"status", "error"}, {"error_message", noRoot}, {"error_class", "internal"}}, ""},
      {"<foo/>",
       {{"status", "error"},
        {"error_message", "XML root node in request must have named 'request'.\n"},
        {"error_class", "internal"}},
       ""},
      {"<request/>",
       {{"status", "error"},
        {"error_message", "There is no child element 'command' in tag 'request'"},
        {"error_class", "user"}},
       ""},
      {"<request><command/></request>",
       {{"status", "error"},
        {"error_message", "Unknown command ''\n"},
        {"error_class", "internal"}},
       ""},
      {request("foo"),
       {{"status", "error"},
        {"error_message", "Unknown command 'foo'\n"},
        {"error_class", "internal"}},
       ""},
      {request("another_command"),
       {{"status", "error"},
        {"error_message", "not implemented yet\n"},
        {"error_class", "internal"}},
       ""},
      // A parse error after the root does not stop the dispatch.
      {"<request><command value=\"get_current_page\"/></request><oops",
       {{"status", "ok"}},
       "releases"},
      {request("get_log", {{"size", "100"}}), {{"status", "bad_page"}}, "releases"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.request);
    const Answer answer = sendDocument(row.request);
    EXPECT_EQ(answer.attributes, row.attributes);
    EXPECT_EQ(answer.page, row.page);
    const Answer next = send("get_current_page");
    EXPECT_EQ(next.attributes, (Attributes{{"status", "ok"}}));
    EXPECT_EQ(next.page, "releases");
  }
}

// Whatever a handler throws becomes its answer, and the loop goes on.
TEST_F(WebLoop, AHandlerFailureOfAnyKindIsAnswered) {
  buildOptions();
  struct Row {
    std::string command;
    std::function<void()> failure;
    Attributes attributes;
  };
  const std::vector<Row> rows = {
      {"std_exception",
       [] { throw std::runtime_error("boom"); },
       {{"status", "error"}, {"error_message", "boom"}, {"error_class", "internal"}}},
      {"anything_else",
       [] { throw 42; },
       {{"status", "error"},
        {"error_message", "Unexpected exception caught"},
        {"error_class", "internal"}}},
      {"an_error",
       [] { throw error(5, 1, 1, 2) << "a dependency is missing"; },
       {{"status", "error"},
        {"error_message", "a dependency is missing\n"},
        {"error_class", "dependencies"}}},
      {"an_xml_error",
       [] { throw tinybind::err(3, "bad request element"); },
       {{"status", "error"}, {"error_message", "bad request element"}, {"error_class", "user"}}},
      {"a_bad_page", [] { throw WebBackend::bad_page(); }, {{"status", "bad_page"}}},
  };
  WebBackendSettings settings = this->settings();
  start(settings);
  ASSERT_FALSE(HasFatalFailure());
  for (const Row& row : rows) {
    probe([row](WebBackend& backend) {
      backend.setCommand(row.command,
                         [row](WebBackend&, const tinybind::ConstElement&) { row.failure(); });
    });
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    EXPECT_EQ(send(row.command).attributes, row.attributes);
    EXPECT_EQ(send("get_current_page").page, "releases");
  }
}

TEST(WebBackendStepFailure, ErrorsXmlErrorsAndStandardExceptionsBecomeErrors) {
  struct Row {
    const char* what;
    std::function<void()> failure;
    std::string text;
    std::vector<int> codes;
  };
  const std::vector<Row> rows = {
      {"error", [] { throw error(4, 2, 1, 2) << "disk"; }, "disk\n", {4, 2, 1, 2}},
      {"tinybind::err",
       [] { throw tinybind::notfound("patch", "build"); },
       "An error occurred while parsing XML data: There is no child element 'patch' in tag "
       "'build'\n",
       {1, 1, 1, 2}},
      {"std::exception",
       [] { throw std::runtime_error("no thread"); },
       "no thread\n",
       {3, 1, 1, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    try {
      row.failure();
    } catch (...) {
      const error converted = WebBackend::currentStepFailure();
      EXPECT_EQ(converted.getText(), row.text);
      EXPECT_EQ(core_test::codes(converted), row.codes);
    }
  }
  // Anything else is no failure of a step: it passes on.
  bool passed = false;
  try {
    try {
      throw 7;
    } catch (...) {
      WebBackend::currentStepFailure();
    }
  } catch (int) {
    passed = true;
  }
  EXPECT_TRUE(passed);
}

// A catalogue that cannot be read is recorded as the session's failure (the
// log gets "Error: " and its text); "clear" lets the step run again.
TEST_F(WebLoop, ACatalogueFailureIsRecordedUntilClear) {
  core_test::TempDir source;
  source_ = source.path() + "/";
  LogTail log;
  start();
  ASSERT_FALSE(HasFatalFailure());
  std::string missing;
  probe([&missing](WebBackend& backend) { missing = backend.state().failure.getText(); });
  EXPECT_NE(missing.find("products.inf3"), std::string::npos) << missing;
  EXPECT_NE(log.text().find("Error: " + missing), std::string::npos);
  // The commands that need the catalogue answer the recorded text.
  const auto answersTheRecord = [this](const std::string& text) {
    for (const std::string& document :
         {request("get_releases_list"), request("get_components_list"),
          std::string("<request><command value=\"product_selection\"/><products><product "
                      "id=\"tarvo\" release_id=\"TARVO_9_3_0\"/></products></request>")}) {
      SCOPED_TRACE(document);
      EXPECT_EQ(sendDocument(document).attributes,
                (Attributes{{"status", "error"},
                            {"error_message", text + "\n"},
                            {"error_class", "internal"}}));
    }
  };
  answersTheRecord(missing);

  // Not well formed: the catalogue reader's text is recorded.
  core_test::write_file(source / "products.inf3", "<vendors><vendor");
  EXPECT_EQ(send("clear").attributes, (Attributes{{"status", "ok"}}));
  std::string malformed;
  bool catalogue = true;
  probe([&](WebBackend& backend) {
    malformed = backend.state().failure.getText();
    catalogue = backend.state().catalogue.holds();
  });
  EXPECT_NE(malformed, missing);
  EXPECT_NE(malformed.find("Can't parse"), std::string::npos) << malformed;
  EXPECT_FALSE(catalogue);
  answersTheRecord(malformed);

  // Another source through the preferences reads its catalogue anew.
  const auto useSource = [this](const std::string& directory) {
    return sendDocument("<request><command value=\"set_preferences\"/><preferences><source "
                        "type=\"local\"><source path=\"" +
                        directory + "/products.inf3\"/><target path=\"" + target_.path() +
                        "\"/></source></preferences></request>")
        .attributes;
  };
  core_test::TempDir good;
  std::filesystem::copy(ZIRADIZI_FIXTURE_SOURCE, good.path(),
                        std::filesystem::copy_options::recursive);
  EXPECT_EQ(useSource(good.path()), (Attributes{{"status", "ok"}}));
  probe([&](WebBackend& backend) {
    malformed = backend.state().failure.getText();
    catalogue = backend.state().catalogue.holds();
  });
  EXPECT_EQ(malformed, "");
  EXPECT_TRUE(catalogue);
  EXPECT_EQ(send("get_releases_list").attributes, (Attributes{{"status", "ok"}}));

  // Back to the broken source, then a good catalogue in its place: "clear"
  // lets the step run again, and the failure is gone.
  EXPECT_EQ(useSource(source.path()), (Attributes{{"status", "ok"}}));
  probe([&](WebBackend& backend) { malformed = backend.state().failure.getText(); });
  EXPECT_NE(malformed.find("Can't parse"), std::string::npos) << malformed;
  std::filesystem::copy(
      ZIRADIZI_FIXTURE_SOURCE, source.path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  send("clear");
  probe([&](WebBackend& backend) {
    malformed = backend.state().failure.getText();
    catalogue = backend.state().catalogue.holds();
  });
  EXPECT_EQ(malformed, "");
  EXPECT_TRUE(catalogue);
}

// The options' start page is the current page of the first catalogue only.
TEST_F(WebLoop, TheStartPageIsAppliedOnce) {
  core_test::ScopedEnv page("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE", "update_components");
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(send("get_current_page").page, "update_components");
  EXPECT_EQ(send("get_current_page").page, "update_components");
  send("clear");
  EXPECT_EQ(send("get_current_page").page, "releases");
}

// Without an installation job the inactivity time-out tears the loop down
// and passes on.
TEST_F(WebLoop, TheTimeOutEndsAnIdleBackEnd) {
  WebBackendSettings settings = this->settings();
  settings.transport.waitTimeout = 2s;
  const auto begin = std::chrono::steady_clock::now();
  start(settings);
  ASSERT_FALSE(HasFatalFailure());
  const std::exception_ptr failure = finish(10s);
  const auto waited = std::chrono::steady_clock::now() - begin;
  ASSERT_NE(failure, nullptr);
  EXPECT_THROW(std::rethrow_exception(failure), WebUiTransport::timeout);
  EXPECT_GE(waited, 2s);
  EXPECT_EQ(calls_->serverStops, 1);
  EXPECT_FALSE(core_test::lexists(socketPath()));
}

// The session id is taken from every get_releases_list, before the
// command; it stays out of the environment, which every command and
// package script of the run inherits (only a restart gets it).
TEST_F(WebLoop, GetReleasesListTakesTheSessionId) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  const auto sessionId = [this]() {
    std::string id;
    probe([&id](WebBackend& backend) { id = backend.state().sessionId; });
    return id;
  };
  send("get_releases_list", {{"session_id", "s1"}});
  EXPECT_EQ(sessionId(), "s1");
  EXPECT_EQ(std::getenv("RK_WEB_UI_SESSION_ID"), nullptr);
  send("get_releases_list");
  EXPECT_EQ(sessionId(), "");
  EXPECT_EQ(std::getenv("RK_WEB_UI_SESSION_ID"), nullptr);
  // Another command leaves it.
  send("get_current_page", {{"session_id", "s2"}});
  EXPECT_EQ(sessionId(), "");
}

// The level-3 copies of requests and answers keep no password.
TEST_F(WebLoop, TheDebugCopiesOfRequestsAndAnswersMaskPasswords) {
  LogTail log;
  start();
  ASSERT_FALSE(HasFatalFailure());
  probe([](WebBackend& backend) {
    backend.setCommand("echo_password", [](WebBackend& b, const tinybind::ConstElement&) {
      auto* auth = new TiXmlElement("auth");
      auth->SetAttribute("user", "u");
      auth->SetAttribute("password", "answer-secret");
      b.answer().rootElement()->LinkEndChild(auth);
    });
  });
  const std::string document =
      "<request><command value=\"echo_password\"/><preferences><proxy><auth user=\"u\" "
      "password=\"request-secret\"/></proxy></preferences></request>";
  const std::string answer = exchange(document);
  EXPECT_NE(answer.find("answer-secret"), std::string::npos) << "the answer itself is whole";
  send("get_current_page");
  const std::string text = log.text();
  EXPECT_EQ(text.find("request-secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("answer-secret"), std::string::npos) << text;
  EXPECT_NE(text.find("<auth user=\"u\" password=\"********\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("DEBUG: web_ui: command arrives:\n<request><command "
                      "value=\"echo_password\" />"),
            std::string::npos);
}

}  // namespace
