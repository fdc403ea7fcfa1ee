// The start-up's policies in-process: the handler table that turns a caught
// failure into the report, the log text, the SELinux-probe decision and the
// exit status; the proxy export; the run-mode dispatch; the termination
// signals.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/progress.h"
#include "core/start_report.h"
#include "core/tests/test_support.h"
#include "core/tinybind.h"
#include "driver/startup.h"
#include "messages/messages.h"
#include "packages/pkg_manager.h"
#include "self_upgrade/self_upgrade.h"
#include "services/host_services.h"
#include "sources/downloader.h"
#include "sources/source_url.h"
#include "webserver/transport/transport.h"

namespace {

std::string text(const char* key) { return Messages::getMessage(key); }

template <typename E>
std::exception_ptr failureOf(E failure) {
  return std::make_exception_ptr(std::move(failure));
}

error userError() {
  error failure(2, 1, 1, 1);
  failure << "E";
  return failure;
}

// A failed download with an inner and an outer message and support "maybe".
http_error download404(const std::string& url) {
  http_error failure(url, 404, 1, 1, 1, 2);
  failure << "HTTP error 404";
  failure.pushMessage(0, 0, 0, 0) << "Can't fetch products.inf3";
  return failure;
}

const std::string kStableMaybe = text("error_sys_stable") + "\n" + text("error_supp_maybe");
const std::string kStableNeed = text("error_sys_stable") + "\n" + text("error_supp_need");

struct HandlerRow {
  const char* name;
  std::exception_ptr failure;
  FailureStage stage;
  bool cancelled;
  bool xml;
  // Expected outcome.
  std::string message;
  std::string errorClass;
  bool log;
  std::string logText;
  bool getenforce;
  int exitStatus;
};

TEST(HandlerTable, EveryCaughtFailureMapsToItsReportLogProbeAndStatus) {
  error tagged = userError();
  tagged.addTag(0);
  error lockFailure(4, 2, 1, 1);
  lockFailure << "Failed to lock the file /tmp/x due to system error: Is a directory";
  // The start-up's own message stands over the lock's.
  const std::string lockReport = text("err_chk_exclusive") + "\n" +
                                 "Failed to lock the file /tmp/x due to system error: "
                                 "Is a directory\n" +
                                 text("error_sys_stable") +
                                 "\n" + text("error_rep_again") + "\n" + text("error_supp_none");
  const std::string downloadText = "Can't fetch products.inf3\nHTTP error 404\n";
  error broken(4, 1, 3, 3);
  broken << "B";
  // Nobody reads its report (the launcher that waited for it gave up).
  error unread = userError();
  unread.addTag(2);

  const std::vector<HandlerRow> rows = {
      {"error", failureOf(userError()), FailureStage::kWorking, false, false, "E\n", "user", true,
       "Error: E\n", true, 1},
      {"error in XML mode", failureOf(userError()), FailureStage::kWorking, false, true, "E\n",
       "user", true, "Error: E\n", true, 0},
      {"error of a cancelled run", failureOf(userError()), FailureStage::kWorking, true, false,
       "E\n", "user", true, "Error: E\n", false, 1},
      {"error already logged", failureOf(tagged), FailureStage::kWorking, false, false, "E\n",
       "user", false, "Error: E\n", true, 1},
      {"error while building the options", failureOf(userError()), FailureStage::kOptions, false,
       false, "E\n", "user", true, "Error: E\n", false, 1},
      {"option error in XML mode", failureOf(userError()), FailureStage::kOptions, false, true,
       "E\n", "user", true, "Error: E\n", false, 0},
      {"error that nobody reads, in XML mode", failureOf(unread), FailureStage::kWorking, false,
       true, "E\n", "user", true, "Error: E\n", true, 1},
      {"option error that nobody reads, in XML mode", failureOf(unread), FailureStage::kOptions,
       false, true, "E\n", "user", true, "Error: E\n", false, 1},
      {"failure to test the lock", failureOf(lockFailure), FailureStage::kBusyCheck, false, false,
       lockReport, "", true, "Error: " + lockReport, false, 1},
      {"404 of the default update server", failureOf(download404(std::string(kDefaultUpdateSource) +
                                                                 "products.inf3")),
       FailureStage::kWorking, false, false, downloadText + kStableNeed, "repository", true,
       "Error: " + downloadText + kStableNeed, true, 1},
      {"404 of a mirror", failureOf(download404("http://mirror.test/products.inf3")),
       FailureStage::kWorking, false, false, downloadText + kStableMaybe, "repository", true,
       "Error: " + downloadText + kStableMaybe, true, 1},
      {"404 of a host that only starts like the default server",
       failureOf(download404("http://updates.holvantis.example.evil/products.inf3")),
       FailureStage::kWorking, false, false, downloadText + kStableMaybe, "repository", true,
       "Error: " + downloadText + kStableMaybe, true, 1},
      {"broken system, XML report", failureOf(broken), FailureStage::kWorking, false, true,
       "B\n" + text("error_sys_broken") + "\n" + text("error_supp_need"), "system", true,
       "Error: B\n" + text("error_sys_broken") + "\n" + text("error_supp_need"), true, 0},
      {"XML parse failure", failureOf(tinybind::err(1, "bad")), FailureStage::kWorking, false,
       false, "An error occurred while parsing XML data: bad", "", true,
       "An error occurred while parsing XML data: bad", false, 1},
      {"resolver restart", failureOf(PkgManager::unhappy()), FailureStage::kWorking, false, false,
       "Unexpected 'unhappy' exception caught", "", false, "", false, 1},
      {"self-upgrade request", failureOf(SelfUpgrade::NeedSelfUpgrade()), FailureStage::kWorking,
       false, true, "Unexpected 'NeedSelfUpgrade' exception caught", "", false, "", false, 0},
      {"standard exception", failureOf(std::runtime_error("x")), FailureStage::kWorking, false,
       false, "Unexpected 'St13runtime_error' caught: x", "", true,
       "Unexpected 'St13runtime_error' caught: x", true, 1},
      {"anything else", failureOf(7), FailureStage::kWorking, false, false,
       "Unexpected exception caught", "", true, "Unexpected exception caught", true, 1},
  };
  for (const HandlerRow& row : rows) {
    SCOPED_TRACE(row.name);
    FailureOutcome outcome = describeFailure(row.failure, row.stage, row.cancelled, row.xml);
    EXPECT_FALSE(outcome.timeout);
    EXPECT_EQ(outcome.message, row.message);
    EXPECT_EQ(outcome.errorClass, row.errorClass);
    EXPECT_EQ(outcome.log, row.log);
    if (row.log) {
      // The report text is logged followed by the line end the handler adds.
      EXPECT_EQ(outcome.logText, row.logText);
    }
    EXPECT_EQ(outcome.getenforce, row.getenforce);
    EXPECT_EQ(outcome.exitStatus, row.exitStatus);
  }
}

// The launcher's failure names why the web interface's web server does not
// listen: the web interface's own reason, a report that did not come in
// time, or an end without one.
TEST(Launcher, TheFailureTellsAFailureALateReportAndAnEndApart) {
  const std::string top = text("err_webui_not_started") + "\n";
  const struct {
    const char* name;
    start_report::StartReport report;
    std::string text;
  } cases[] = {
      {"failed", {start_report::StartReport::kFailed, 0, "cannot open port 8447"},
       top + "cannot open port 8447\n"},
      {"late", {start_report::StartReport::kLate, 0, ""},
       top + core_test::catalogue("err_webui_start_late", "30") + "\n"},
      {"ended", {start_report::StartReport::kEnded, 0, ""}, top + text("err_webui_start_ended") + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const error failure = notLaunched(c.report);
    EXPECT_EQ(failure.getText(), c.text);
    EXPECT_EQ(core_test::codes(failure), (std::vector<int>{4, 2, 1, 2}));
  }
}

TEST(HandlerTable, WebInterfaceTimeoutEndsWithSuccessAndNoReport) {
  for (bool xml : {false, true}) {
    FailureOutcome outcome =
        describeFailure(failureOf(WebUiTransport::timeout()), FailureStage::kWorking, false, xml);
    EXPECT_TRUE(outcome.timeout);
    EXPECT_TRUE(outcome.log);
    EXPECT_EQ(outcome.logText, text("webinterface_exit_by_timeout"));
    EXPECT_FALSE(outcome.getenforce);
    EXPECT_EQ(outcome.exitStatus, 0);
  }
}

TEST(HandlerTable, DefaultServerRuleKeepsTagsAndMessageOrder) {
  http_error failure = download404(std::string(kDefaultUpdateSource) + "tarvo.inf3");
  failure.addTag(0);
  FailureOutcome outcome =
      describeFailure(failureOf(failure), FailureStage::kWorking, false, false);
  EXPECT_EQ(outcome.message, "Can't fetch products.inf3\nHTTP error 404\n" + kStableNeed);
  EXPECT_FALSE(outcome.log) << "the tag that says the error was logged must survive";
}

// The proxy export works on the process environment and the downloader's
// process-wide proxy; each case starts from neither being set.
class ProxyEnvironment : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }

  static void clear() {
    for (const char* name : {"FTP_PROXY", "HTTP_PROXY", "HTTP_PROXY_AUTH"}) ::unsetenv(name);
    Downloader::proxy = Downloader::Proxy();
  }
  static std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "<unset>" : value;
  }
  static Downloader::Proxy proxy(const std::string& user) {
    Downloader::Proxy result;
    result.host = "proxy.test";
    result.port = 3128;
    result.user = user;
    result.password = user.empty() ? "" : "p";
    return result;
  }
};

TEST_F(ProxyEnvironment, FreshEnvironmentGetsAddressAndAuthentication) {
  setProxyEnvironment(proxy("u"));
  EXPECT_EQ(env("FTP_PROXY"), "proxy.test:3128");
  EXPECT_EQ(env("HTTP_PROXY"), "proxy.test:3128");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "u:p");
  EXPECT_EQ(Downloader::proxy.host, "proxy.test");
  EXPECT_EQ(Downloader::proxy.port, 3128);
  EXPECT_EQ(Downloader::proxy.user, "u");
  EXPECT_EQ(Downloader::proxy.password, "p");
}

TEST_F(ProxyEnvironment, ProxyTheCallerNamedKeepsItsOwnAuthentication) {
  ::setenv("FTP_PROXY", "ftp.caller:21", 1);
  ::setenv("HTTP_PROXY", "http.caller:8080", 1);
  setProxyEnvironment(proxy("u"));
  EXPECT_EQ(env("FTP_PROXY"), "ftp.caller:21");
  EXPECT_EQ(env("HTTP_PROXY"), "http.caller:8080");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "<unset>");
  // The downloader still uses the options' proxy.
  EXPECT_EQ(Downloader::proxy.host, "proxy.test");
  EXPECT_EQ(Downloader::proxy.user, "u");
}

TEST_F(ProxyEnvironment, OneVariableSetHereIsEnoughForAuthenticationButAnExistingOneStays) {
  ::setenv("HTTP_PROXY", "http.caller:8080", 1);
  ::setenv("HTTP_PROXY_AUTH", "caller:secret", 1);
  setProxyEnvironment(proxy("u"));
  EXPECT_EQ(env("FTP_PROXY"), "proxy.test:3128");
  EXPECT_EQ(env("HTTP_PROXY"), "http.caller:8080");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "caller:secret");

  clear();
  ::setenv("HTTP_PROXY", "http.caller:8080", 1);
  setProxyEnvironment(proxy("u"));
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "u:p");
}

TEST_F(ProxyEnvironment, NoHostExportsNothingAndNoUserNoAuthentication) {
  Downloader::Proxy hostless = proxy("u");
  hostless.host.clear();
  setProxyEnvironment(hostless);
  EXPECT_EQ(env("FTP_PROXY"), "<unset>");
  EXPECT_EQ(env("HTTP_PROXY"), "<unset>");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "<unset>");
  EXPECT_EQ(Downloader::proxy.host, "");

  setProxyEnvironment(proxy(""));
  EXPECT_EQ(env("HTTP_PROXY"), "proxy.test:3128");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "<unset>");
  EXPECT_EQ(Downloader::proxy.user, "");
}

// A front end's choice replaces what the start-up or an earlier choice set:
// a second proxy overwrites the variables (the caller's too), a proxy
// without a user removes the authentication, and no host removes all.
TEST_F(ProxyEnvironment, AFrontEndsChoiceReplacesTheProxyEverywhere) {
  ::setenv("HTTP_PROXY", "http.caller:8080", 1);
  ::setenv("HTTP_PROXY_AUTH", "caller:secret", 1);
  setProxyEnvironment(proxy("u"));
  Downloader::Proxy second = proxy("v");
  second.host = "second.test";
  second.port = 8000;
  replaceProxyEnvironment(second);
  EXPECT_EQ(env("FTP_PROXY"), "second.test:8000");
  EXPECT_EQ(env("HTTP_PROXY"), "second.test:8000");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "v:p");
  EXPECT_EQ(Downloader::proxy.host, "second.test");
  EXPECT_EQ(Downloader::proxy.port, 8000);
  EXPECT_EQ(Downloader::proxy.user, "v");

  replaceProxyEnvironment(proxy(""));
  EXPECT_EQ(env("HTTP_PROXY"), "proxy.test:3128");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "<unset>");
  EXPECT_EQ(Downloader::proxy.user, "");
  EXPECT_EQ(Downloader::proxy.password, "");

  replaceProxyEnvironment(Downloader::Proxy());
  EXPECT_EQ(env("FTP_PROXY"), "<unset>");
  EXPECT_EQ(env("HTTP_PROXY"), "<unset>");
  EXPECT_EQ(env("HTTP_PROXY_AUTH"), "<unset>");
  EXPECT_EQ(Downloader::proxy.host, "");
  EXPECT_EQ(Downloader::proxy.port, 0);
}

// The secret words leave the process's own argument area, which
// /proc/PID/cmdline shows to every local user: the area's bytes afterwards,
// and the words that argv then points at.
TEST(SecretArguments, LeaveTheArgumentArea) {
  using V = std::vector<std::string>;
  struct Case {
    const char* why;
    V words;
    bool endToEnd;      // as the kernel lays the words out
    std::string bytes;  // the area afterwards, NULs included
    V pointed;          // the words argv points at afterwards
  };
  const std::string z(1, '\0');
  const Case cases[] = {
      {"the masked words fit: written one after the other, NULs after them",
       {"prog", "--proxy-password", "LongS3cretWord", "--source", "http://u:S3cretUrl@h/x/"},
       true,
       "prog" + z + "--proxy-password" + z + "********" + z + "--source" + z + "http://u:***@h/x/" +
           z + std::string(12, '\0'),
       {"prog", "--proxy-password", "********", "--source", "http://u:***@h/x/"}},
      {"short secrets: the whole masks, the words cut at the area's end",
       {"prog", "--proxy-password=p", "--proxy-pa", "pw", "--set-option", "a=b"},
       true,
       "prog" + z + "--proxy-password=********" + z + "--proxy-pa" + z + "********" + z + "--s" +
           z,
       {"prog", "--proxy-password=********", "--proxy-pa", "********", "--s", ""}},
      {"words apart: each in its own place, a mask too long for it erased",
       {"prog", "--source", "http://u:S3cret@h/", "--proxy-password", "LongS3cretWord",
        "--set-option", "a=b"},
       false,
       "prog" + z + "#--source" + z + "#http://u:***@h/" + std::string(4, '\0') +
           "#--proxy-password" + z + "#********" + std::string(7, '\0') + "#--set-option" + z +
           "#" + std::string(4, '\0'),
       {"prog", "--source", "http://u:***@h/", "--proxy-password", "********", "--set-option",
        ""}},
      {"nothing secret: nothing written",
       {"prog", "--source", "http://h/a@b c/", "--proxy-user", "u"},
       true,
       "prog" + z + "--source" + z + "http://h/a@b c/" + z + "--proxy-user" + z + "u" + z,
       {"prog", "--source", "http://h/a@b c/", "--proxy-user", "u"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The area: the words with their NULs, a '#' between two words that do
    // not lie end to end.
    std::string area;
    std::vector<std::size_t> starts;
    for (const std::string& word : c.words) {
      if (!c.endToEnd && !area.empty()) area += '#';
      starts.push_back(area.size());
      area += word + z;
    }
    std::vector<char*> argv;
    for (std::size_t start : starts) argv.push_back(&area[start]);
    argv.push_back(nullptr);
    concealSecretArguments(static_cast<int>(c.words.size()), argv.data());
    EXPECT_EQ(c.bytes, area);
    V pointed;
    for (std::size_t i = 0; i < c.words.size(); ++i) pointed.emplace_back(argv[i]);
    EXPECT_EQ(c.pointed, pointed);
  }
}

// Modes 2 and 3 are dispatched without touching the shared status (modes 0
// and 1 record their end there; the system tests show those).
TEST(Dispatch, WorkingModesReachTheirOwnEntryOnly) {
  std::vector<std::string> called;
  WorkModeEntries entries;
  entries.wizard = [&] { called.push_back("wizard"); };
  entries.commandLine = [&] { called.push_back("command line"); };
  entries.webInterface = [&] { called.push_back("web"); };
  entries.mirroring = [&] { called.push_back("mirroring"); };

  dispatchWorkMode(2, entries);
  dispatchWorkMode(3, entries);
  EXPECT_EQ(called, (std::vector<std::string>{"web", "mirroring"}));
}

TEST(Dispatch, ModeOutsideTheWorkingOnesIsAnInternalError) {
  bool called = false;
  WorkModeEntries entries;
  entries.wizard = entries.commandLine = entries.webInterface = entries.mirroring = [&] {
    called = true;
  };
  for (int mode : {-1, 4, 10, 11}) {
    SCOPED_TRACE(mode);
    try {
      dispatchWorkMode(mode, entries);
      ADD_FAILURE() << "no error thrown";
    } catch (const error& failure) {
      EXPECT_EQ(failure.getText(), "Internal error in main, line 348: unknown operation mode.\n");
      EXPECT_EQ(failure.getClass(), 3);
      EXPECT_EQ(failure.getRetry(), 1);
      EXPECT_EQ(failure.getSystemState(), 1);
      EXPECT_EQ(failure.getSupport(), 3);
    }
  }
  EXPECT_FALSE(called);
}

// SIGINT, SIGHUP and SIGTERM are cancel requests that carry their number.
// A child forked afterwards has SIGTERM's default action again: the librpm
// transaction runs in such a child, which must end on the SIGTERM its
// parent sends it rather than take it for a cancel of its own.
TEST(TerminationSignals, AreCancelRequestsAndForkedChildrenEndOnSigterm) {
  installTerminationHandler();
  for (int signal : {SIGINT, SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    Progress::resetCancel();
    ::raise(signal);
    EXPECT_EQ(Progress::cancelState(), Progress::kCancelRequested);
    EXPECT_EQ(Progress::cancelSignal(), signal);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct sigaction term = {};
    ::sigaction(SIGTERM, nullptr, &term);
    ::_exit(term.sa_handler == SIG_DFL ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "SIGTERM is still handled in the child";

  for (int signal : {SIGINT, SIGHUP, SIGTERM}) ::signal(signal, SIG_DFL);
  Progress::resetCancel();
}

}  // namespace
