// webserver_pages_probe PORT [CERT]: runs the web front end alone, as the
// back end's fork does, for the HTTP-level and browser tests. The log goes
// to the file named by ZIRADIZI_PROBE_LOG ("probe.log" in the working
// directory when unset), every level kept. ZIRADIZI_PROBE_LOGIN_LOG_SECONDS
// shortens the period of the refused logins' log from a minute.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "log/log.h"
#include "webserver/pages/front_end.h"
#include "webserver/pages/login_attempts.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: webserver_pages_probe PORT [CERT]\n";
    return 2;
  }
  const char* logPath = std::getenv("ZIRADIZI_PROBE_LOG");
  Log::open(logPath != nullptr ? logPath : "probe.log", true);
  Log::setFileThreshold(3);
  if (const char* period = std::getenv("ZIRADIZI_PROBE_LOGIN_LOG_SECONDS")) {
    setLoginLogPeriodForTesting(std::chrono::seconds(std::atoi(period)));
  }
  return runWebServer(std::atoi(argv[1]), argc == 3 ? argv[2] : "", nullptr);
}
