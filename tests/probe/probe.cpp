// The probe: the installer's start-up, lock, log and exit paths with test
// entries in place of the four working run modes.
//
// What an entry does is chosen by the variable PROBE_ACTION:
//   wait          poll the cancellation checkpoint every 20 ms until the
//                 file /tmp/probe.go appears, then return (the default)
//   unreported    the same, but the web interface's entry tells the
//                 launcher nothing (a web interface that has not come up)
//   return        return at once
//   error         throw error (2, 1, 1, 1) "E"
//   error-tag0    the same, tagged as already logged
//   http404-default, http404-mirror
//                 throw an http_error 404 (support "maybe") for a file of the
//                 default update source, or of a mirror
//   tinybind      throw tinybind::err "bad"
//   unhappy, need-self-upgrade, timeout
//                 throw PkgManager::unhappy, SelfUpgrade::NeedSelfUpgrade, or
//                 WebUiTransport::timeout after lowering the console
//                 threshold to -1 as the web interface does
//   restart       block SIGINT, write "before" to standard output without a
//                 flush, then SelfUpgrade::restart with the start-up
//                 arguments
//   cached-name   print SelfUpgrade::getCachedBinaryName() and a line end
//   runtime       throw std::runtime_error "x"
//   int           throw an int
// Every entry first writes its process id to /tmp/probe.ready, the run
// mode's name to /tmp/probe.mode and the web interface's variables
// (WEB_SECRET, RK_WEB_UI_DEFAULT_PAGE_OVERRIDE) to /tmp/probe.env, so that a
// test knows the run has reached its working mode and what it inherited. The command-line entry starts the status server first,
// as the real flow does; the web interface's entry tells a launcher that
// waits for it that it listens (but for "unreported"), as the real one does
// once its web server listens.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "core/error.h"
#include "core/fileops.h"
#include "core/progress.h"
#include "core/start_report.h"
#include "core/tinybind.h"
#include "core/utils.h"
#include "driver/startup.h"
#include "cli/status_server/server_process.h"
#include "log/log.h"
#include "packages/pkg_manager.h"
#include "self_upgrade/self_upgrade.h"
#include "sources/downloader.h"
#include "sources/source_url.h"
#include "webserver/transport/transport.h"

namespace {

void markReady(const char* mode) {
  std::ofstream("/tmp/probe.mode") << mode << '\n';
  std::ofstream("/tmp/probe.env") << "WEB_SECRET=" << get_env("WEB_SECRET") << '\n'
                                  << "RK_WEB_UI_DEFAULT_PAGE_OVERRIDE="
                                  << get_env("RK_WEB_UI_DEFAULT_PAGE_OVERRIDE") << '\n';
  // Written last and whole, so that a reader that sees it sees the mode too.
  std::ofstream("/tmp/probe.ready.part") << ::getpid() << '\n';
  std::rename("/tmp/probe.ready.part", "/tmp/probe.ready");
}

void act(const char* mode) {
  markReady(mode);
  const std::string action = get_env("PROBE_ACTION");
  if (action.empty() || action == "wait" || action == "unreported") {
    while (!fileops::exists("/tmp/probe.go")) {
      Progress::checkCancel();
      sleep_ms(20);
    }
  } else if (action == "return") {
  } else if (action == "error") {
    throw error(2, 1, 1, 1) << "E";
  } else if (action == "error-tag0") {
    error failure(2, 1, 1, 1);
    failure << "E";
    throw failure.addTag(0);
  } else if (action == "http404-default") {
    throw http_error(std::string(kDefaultUpdateSource) + "products.inf3", 404, 1, 1, 1, 2)
        << "File products.inf3 was not found on the server";
  } else if (action == "http404-mirror") {
    throw http_error("http://mirror.test/products.inf3", 404, 1, 1, 1, 2)
        << "File products.inf3 was not found on the server";
  } else if (action == "tinybind") {
    throw tinybind::err(1, "bad");
  } else if (action == "unhappy") {
    throw PkgManager::unhappy();
  } else if (action == "need-self-upgrade") {
    throw SelfUpgrade::NeedSelfUpgrade();
  } else if (action == "timeout") {
    Log::setConsoleThreshold(-1);
    throw WebUiTransport::timeout();
  } else if (action == "restart") {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    std::cout << "before\n";
    SelfUpgrade::restart(SelfUpgrade::startupArgumentVector());
  } else if (action == "cached-name") {
    std::cout << SelfUpgrade::getCachedBinaryName() << '\n';
  } else if (action == "runtime") {
    throw std::runtime_error("x");
  } else if (action == "int") {
    throw 7;
  } else {
    std::cerr << "probe: unknown PROBE_ACTION '" << action << "'" << std::endl;
    ::_exit(99);
  }
}

}  // namespace

int main(int argc, char** argv) {
  WorkModeEntries entries;
  entries.wizard = [] { act("wizard"); };
  entries.commandLine = [] {
    startStatusServer();
    act("command-line");
  };
  entries.webInterface = [] {
    if (get_env("PROBE_ACTION") != "unreported") start_report::tellLauncherListening();
    act("web");
  };
  entries.mirroring = [] { act("mirroring"); };
  runInstaller(argc, argv, entries);
}
