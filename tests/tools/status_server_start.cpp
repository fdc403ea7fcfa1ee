// status_server_start: starts the remote status server the way the
// command-line flow does at its beginning, then exits, leaving the daemon.
// The cookie is that of ZIRADIZI_STATUS_COOKIE (empty when unset).
//
//   status_server_start [LOG_FILE]
//
// With LOG_FILE the log is opened there first, so that the start's log
// lines can be read back.
#include <cstdlib>
#include <iostream>

#include "core/error.h"
#include "cli/status_server/server_process.h"
#include "log/log.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: status_server_start [LOG_FILE]" << std::endl;
    return 2;
  }
  if (argc == 2) Log::open(argv[1], false);
  const char* cookie = std::getenv("ZIRADIZI_STATUS_COOKIE");
  try {
    startStatusServer(cookie != nullptr ? cookie : "");
  } catch (const error& e) {
    std::cerr << e.getText();
    return 1;
  }
  return 0;
}
