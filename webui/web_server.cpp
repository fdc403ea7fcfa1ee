#include "webui/web_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/format.hpp>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "common/error.h"
#include "core/exec_cmd.h"
#include "core/host_checks.h"
#include "core/progress.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "log/log.h"
#include "messages/messages.h"
#include "services/options.h"
#include "services/reporter.h"
#include "webserver/frontend/front_end.h"
#include "webserver/transport/transport.h"

namespace {

// How often a watched child is looked at.
constexpr std::chrono::milliseconds kChildPoll{10};

std::string g_webSecret;

using Clock = std::chrono::steady_clock;

// Whether the child has ended (and was reaped) by `deadline`; with
// `untilSignalled`, false as soon as a termination signal has come.
bool reapedBy(pid_t pid, Clock::time_point deadline, bool untilSignalled = false) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    if (untilSignalled && Progress::cancelSignal() != 0) return false;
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
[[noreturn]] void runChild(const WebServerBody& body, pid_t parent, const sigset_t& mask) {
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
    status = body();
  } catch (...) {
    status = 1;
  }
  ::_exit(status);
}

// The login secret leaves the back end's environment once the web server
// has it.
void keepWebSecret() {
  if (std::getenv("WEB_SECRET") == nullptr) return;
  g_webSecret = take_env_secret("WEB_SECRET");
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
      pid, [certificate]() { return runWebServer(kWebServerPort, certificate, nullptr); },
      kWebServerStartCheck);
}

void startWebServer(int& pid, const WebServerBody& body, std::chrono::milliseconds startCheck) {
  const pid_t parent = ::getpid();
  const sigset_t blocked = terminationSignals();
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &mask);
  pid = ::fork();
  if (pid == 0) runChild(body, parent, mask);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (pid < 0) {
    pid = 0;
    throw error() << "can't fork";
  }

  LogStream(2) << "DEBUG: web server PID: " << static_cast<long>(pid) << std::endl;
  keepWebSecret();
  // A termination signal ends the watch early: the back end is to end, and
  // its wait stops the child at once.
  if (reapedBy(pid, Clock::now() + startCheck, true)) {
    pid = 0;
    throw error(4, 2, 1, 2) << "Can't start build-in web-server";
  }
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

const std::string& keptWebSecret() { return g_webSecret; }

void restoreWebSecret() {
  if (!g_webSecret.empty()) set_env("WEB_SECRET", g_webSecret);
}

namespace web_server_testing {
void forgetWebSecret() { g_webSecret.clear(); }
}  // namespace web_server_testing
