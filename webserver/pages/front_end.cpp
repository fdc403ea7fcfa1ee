#include "webserver/pages/front_end.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "core/start_report.h"
#include "core/utils.h"
#include "webserver/pages/login.h"
#include "webserver/pages/login_attempts.h"
#include "webserver/pages/login_device.h"
#include "webserver/pages/one_time_secret.h"
#include "webserver/pages/pages.h"
#include "webserver/httpd/shttpd.h"

namespace {

constexpr int kPollMilliseconds = 1000;

// The largest request body a page takes. The forms are small: the pages read
// each field into a buffer of at most 2046 bytes, and the largest form, the
// component choice, sends a list of ids and a field per chosen component for
// each product, some 10 KiB for the largest catalogues; the limit leaves room
// several times over. Larger bodies are refused before they are read, so
// that none holds the server's buffers while it trickles in.
constexpr size_t kLargestFormBody = 65536;

void reapChildren(int signalNumber) {
  if (signalNumber != SIGCHLD) return;
  int status = 0;
  while (::waitpid(-1, &status, WNOHANG) > 0) {
  }
}

bool stopRequested(const char* stopFlag) {
  return stopFlag != nullptr && __atomic_load_n(stopFlag, __ATOMIC_ACQUIRE) != 0;
}

// The start pipe while the server starts, -1 without one.
int g_startReport = -1;

void reportStartFailure(const char* message) { start_report::reportFailureAndClose(g_startReport, message); }

}  // namespace

int runWebServer(int port, const std::string& certificatePath, const char* stopFlag,
                 int startReport) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, reapChildren);

  // Read once, then gone from the environment and from /proc; its time
  // limit runs from now, when the launcher prints it, or from when the
  // installer that a self-upgrade restarted first took it.
  takeOneTimeSecret(SecretClock::now());
  // The key of the login device marks, read now rather than at the first
  // login, which may come in a flood.
  loadLoginDeviceKey();
  const bool tls = !certificatePath.empty();
  setServingTls(tls);

  // The argument list lives as long as the process.
  static std::vector<std::string> texts;
  texts = {"ziradizi", "-ports", std::to_string(port) + (tls ? "s" : "")};
  if (tls) {
    texts.push_back("-ssl_cert");
    texts.push_back(certificatePath);
  }
  static std::vector<char*> argv;
  argv.clear();
  for (std::string& text : texts) argv.push_back(&text[0]);
  argv.push_back(nullptr);

  // A start that fails ends the process inside the server's start; its
  // message reaches the start pipe on the way.
  g_startReport = startReport;
  if (startReport >= 0) http_server_set_fatal_hook(reportStartFailure);
  server_context* ctx =
      http_server_start_callbacks_only(static_cast<int>(texts.size()), argv.data());
  http_server_set_fatal_hook(nullptr);
  registerPages(ctx);
  http_server_set_body_limit(ctx, kLargestFormBody);
  start_report::reportListeningAndClose(g_startReport, static_cast<long>(::getpid()));

  while (!stopRequested(stopFlag)) {
    http_server_poll(ctx, kPollMilliseconds);
    flushLoginLog();
  }
  http_server_free(ctx);
  return 0;
}
