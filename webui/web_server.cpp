#include "webui/web_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/format.hpp>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>

#include "core/error.h"
#include "core/exec_cmd.h"
#include "core/host_checks.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/start_report.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/posix_io.h"
#include "messages/messages.h"
#include "services/options.h"
#include "services/reporter.h"
#include "webserver/pages/front_end.h"
#include "webserver/pages/one_time_secret.h"
#include "webserver/transport/transport.h"

namespace {

// How often a watched child is looked at.
constexpr std::chrono::milliseconds kChildPoll{10};

const char kSessionVariable[] = "RK_WEB_UI_SESSION_ID";

// The login secret that the back end took from its environment when it
// started the web server, with the deadline it gave it there. `spent` once
// the web server reported it used up (or its report could not be set up);
// `notice` is the read end of the pipe it reports on, -1 without one.
struct KeptSecret {
  std::string secret;
  SecretClock::time_point deadline;
  bool spent = false;
  int notice = -1;
};
KeptSecret g_kept;

// The session id handed on by the restart that started this installer.
std::optional<std::string> g_handedOnSession;

// Takes in what the web server reported so far: any byte means used up.
void readSpentNotice() {
  if (g_kept.notice < 0) return;
  char bytes[16];
  for (;;) {
    const ssize_t got = ::read(g_kept.notice, bytes, sizeof bytes);
    if (got > 0) {
      g_kept.spent = true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // nothing more now, or the web server has ended
    }
  }
}

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

using Clock = std::chrono::steady_clock;

// Whether the child has ended (and was reaped) by `deadline`.
bool reapedBy(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kChildPoll);
  }
}

// The termination signals, which the child must not take for its parent's.
sigset_t terminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  return signals;
}

void setDefaultAction(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// Runs in the child with the termination signals blocked (as the parent
// forked it): a SIGTERM that the parent sends at once, because it was
// itself signalled during the fork, stays pending until the default
// actions are in place, and then ends the child.
[[noreturn]] void runChild(const WebServerBody& body, pid_t parent, const sigset_t& mask,
                           int notice, int startReport) {
  // The launcher waits for the back end's report, not for this process.
  start_report::forgetLauncherReport();
  if (notice >= 0) {
    // One byte tells the back end that the login secret is used up.
    setOneTimeSecretSpentHook([notice] {
      while (::write(notice, "u", 1) < 0 && errno == EINTR) {
      }
    });
  }
  setDefaultAction(SIGINT);
  setDefaultAction(SIGHUP);
  setDefaultAction(SIGTERM);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  // The web server (root's, on a network port) ends with its back end: a
  // back end killed outright takes it along, and a back end that ended
  // before this line ran is seen in the parent check.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(1);
  WebUiTransport::detachListener();
  int status = 1;
  try {
    status = body(startReport);
  } catch (...) {
    status = 1;
  }
  ::_exit(status);
}

// The login secret leaves the back end's environment once the web server
// has it; the back end keeps it with its deadline and the web server's
// notice pipe (-1: none could be made, so its use cannot be known and it
// counts as spent).
void keepWebSecret(SecretClock::time_point deadline, int notice) {
  readSpentNotice();
  closeDescriptor(g_kept.notice);
  g_kept.secret = take_env_secret("WEB_SECRET");
  g_kept.deadline = deadline;
  g_kept.spent = notice < 0;
  g_kept.notice = notice;
}

// "Can't start build-in web-server", on top of the reason when there is
// one.
error notStarted(const std::string& reason) {
  error failure(4, 2, 1, 2);
  if (reason.empty()) return failure << "Can't start build-in web-server";
  failure << reason;
  failure.pushMessage(4, 2, 1, 2) << "Can't start build-in web-server";
  return failure;
}

// The launcher that waited for this web interface's report has given up:
// the run ends with status 1 in XML mode too (tag 2), since the report that
// would say so goes nowhere.
error launcherGone() {
  error failure(4, 2, 1, 1);
  failure << Messages::getMessage("err_webui_launcher_gone");
  failure.addTag(2);
  return failure;
}

bool isLocalhostName(const std::string& host) {
  return host == "localhost" || host == "localhost.localdomain";
}

}  // namespace

void startWebInterface(int& pid) {
  startWebServer(pid);
  announceWebInterface();
}

void startWebServer(int& pid) {
  const std::string certificate = Options::instance().sslCertificate;
  startWebServer(
      pid,
      [certificate](int startReport) {
        return runWebServer(kWebServerPort, certificate, nullptr, startReport);
      },
      kWebServerStartLimit);
}

void startWebServer(int& pid, const WebServerBody& body, std::chrono::milliseconds startLimit) {
  const pid_t parent = ::getpid();
  // The child says on this pipe whether it listens.
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) {
    pid = 0;
    throw notStarted("no start pipe: " + system_error_text(errno));
  }
  // The web server's environment alone gets the secret's deadline and the
  // handed-on session id: both are set for the fork only.
  const bool secretGiven = std::getenv("WEB_SECRET") != nullptr;
  const SecretClock::time_point deadline = handedOnSecretDeadline(SecretClock::now());
  int notice[2] = {-1, -1};
  if (secretGiven) {
    set_env(kSecretDeadlineVariable, secretDeadlineText(deadline));
    if (::pipe2(notice, O_CLOEXEC) != 0) {
      LogStream(1) << "Warning: no pipe for the web server's login-secret notice: "
                   << system_error_text(errno) << std::endl;
    }
  }
  if (g_handedOnSession) set_env(kSessionVariable, *g_handedOnSession);
  const sigset_t blocked = terminationSignals();
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &mask);
  pid = ::fork();
  if (pid == 0) {
    closeDescriptor(notice[0]);
    closeDescriptor(report[0]);
    runChild(body, parent, mask, notice[1], report[1]);
  }
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  closeDescriptor(notice[1]);
  closeDescriptor(report[1]);
  if (g_handedOnSession) unset_env(kSessionVariable);
  unset_env(kSecretDeadlineVariable);
  if (pid < 0) {
    pid = 0;
    closeDescriptor(notice[0]);
    closeDescriptor(report[0]);
    throw error() << "can't fork";
  }

  LogStream(2) << "DEBUG: web server PID: " << static_cast<long>(pid) << std::endl;
  if (secretGiven) {
    if (notice[0] >= 0) ::fcntl(notice[0], F_SETFL, O_NONBLOCK);
    keepWebSecret(deadline, notice[0]);
  }
  // A termination signal ends the wait early: the back end is to end, and
  // its wait stops the child at once.
  const start_report::StartReport started = start_report::readStartReport(
      report[0], startLimit, [] { return Progress::cancelSignal() != 0; });
  closeDescriptor(report[0]);
  switch (started.outcome) {
    case start_report::StartReport::kListening:
      if (start_report::tellLauncherListening()) return;
      // The launcher gave up before the web server listened: nobody has
      // the login secret, so the web interface ends.
      stopWebServer(pid, kWebServerStopLimit);
      pid = 0;
      throw launcherGone();
    case start_report::StartReport::kStopped:
      return;
    default:
      break;
  }
  stopWebServer(pid, kWebServerStopLimit);
  pid = 0;
  if (started.outcome == start_report::StartReport::kFailed) throw notStarted(started.reason);
  if (started.outcome == start_report::StartReport::kLate) {
    throw notStarted("no report that it listens within " + std::to_string(startLimit.count()) +
                     " ms");
  }
  throw notStarted("");
}

std::string webInterfaceUrl() {
  const std::string scheme = Options::instance().sslCertificate.empty() ? "http://" : "https://";
  std::string host = get_host_name();
  if (isLocalhostName(host)) {
    try {
      if (const char* address = get_local_ip_address()) host = address;
    } catch (const error& e) {
      LogStream(2) << "No local address for the web interface: " << e.getText();
    }
  }
  return scheme + host + ":" + std::to_string(kWebServerPort) + "/";
}

void announceWebInterface() {
  const Options& options = Options::instance();
  const std::string url = webInterfaceUrl();
  if (options.openBrowser && std::getenv("DISPLAY") != nullptr) {
    try {
      runInBackground("xdg-open " + shell_quote(url), nullptr);
    } catch (const error& e) {
      LogStream(2) << "The browser could not be started: " << e.getText();
    }
  }
  if (Reporter::xml_output) {
    printReport(Reporter(Reporter::STATUS_OK, nullptr));
  } else {
    LogStream(0) << (boost::format(Messages::getMessage("goto_webinterface_url")) % url).str();
  }
  Log::setConsoleThreshold(-1);
}

void stopWebServer(const int& pid) { stopWebServer(pid, kWebServerStopLimit); }

void stopWebServer(const int& pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!reapedBy(pid, Clock::now() + limit)) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  LogStream(2) << "DEBUG: web server PID=" << static_cast<long>(pid) << " was stopped."
               << std::endl;
}

const std::string& keptWebSecret() { return g_kept.secret; }

void restoreWebSecret() {
  if (g_kept.secret.empty()) return;
  readSpentNotice();
  if (g_kept.spent || SecretClock::now() >= g_kept.deadline) {
    LogStream(2) << "The one-time login secret was used or has expired: the restarted installer "
                    "does not get it."
                 << std::endl;
    return;
  }
  set_env("WEB_SECRET", g_kept.secret);
  set_env(kSecretDeadlineVariable, secretDeadlineText(g_kept.deadline));
}

void takeHandedOnSession() {
  g_handedOnSession.reset();
  if (std::getenv(kSessionVariable) != nullptr) g_handedOnSession = take_env_secret(kSessionVariable);
}

namespace web_server_testing {
void forgetWebSecret() {
  closeDescriptor(g_kept.notice);
  g_kept = KeptSecret();
  g_handedOnSession.reset();
}
}  // namespace web_server_testing
