// The test server of the embedded HTTP server's system cases:
//
//   httpd_test_server [--callbacks-only] [--callbacks] [ARGUMENT...]
//
// It ignores SIGPIPE and reaps its children, as the web front end does,
// starts the server with the argument list "ziradizi" ARGUMENT... (through
// the installer's configuration with --callbacks-only), registers the test
// callbacks when asked (--callbacks) and polls every 1000 ms until SIGTERM.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "webserver/httpd/shttpd.h"
#include "webserver/httpd/tests/test_callbacks.h"

namespace {

volatile sig_atomic_t stop = 0;

void on_term(int) { stop = 1; }

void on_child(int) {
  int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  bool callbacks_only = false, callbacks = false;
  int i = 1;
  for (; i < argc; ++i) {
    if (strcmp(argv[i], "--callbacks-only") == 0) callbacks_only = true;
    else if (strcmp(argv[i], "--callbacks") == 0) callbacks = true;
    else break;
  }
  std::vector<char*> args;
  static char name[] = "ziradizi";
  args.push_back(name);
  for (; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = on_child;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCHLD, &sa, nullptr);
  struct sigaction term {};
  term.sa_handler = on_term;
  sigaction(SIGTERM, &term, nullptr);
  int count = static_cast<int>(args.size()) - 1;
  server_context* ctx = callbacks_only ? http_server_start_callbacks_only(count, args.data())
                                       : http_server_start(count, args.data());
  if (callbacks) httpd_test::register_all(ctx);
  while (!stop) http_server_poll(ctx, 1000);
  http_server_free(ctx);
  return 0;
}
