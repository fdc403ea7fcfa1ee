/*
 * Thin helpers between the ports code and the core library: they report progress, build and run
 * shell commands, prepare errors and inspect text before it is written to configuration files.
 * They keep no state of their own.
 */
#include "package_tools/freebsd_ports/bsd_ports_support.h"

#include <chrono>
#include <ostream>

#include "package_tools/freebsd_ports/freebsd_settings.h"
#include "core/exec_cmd.h"
#include "core/progress.h"
#include "core/progress_step.h"
#include "core/shell_quote.h"
#include "core/utils.h"
#include "log/log.h"
#include "log/url_mask.h"
#include "messages/messages.h"

namespace bsd_ports {

void step(const char* key) { progressStep(key, message(key)); }

void logDone() { LogStream(0) << message("process_done") << std::endl; }

std::string inDirectory(const std::string& directory, const std::string& command) {
  // The && keeps the command from running in the wrong directory when cd fails; that failure
  // becomes the status of the whole line.
  return "cd " + shell_operand(directory) + " && " + command;
}

int run(const std::string& command, bool show, bool check) {
  return executeCommand(command.c_str(), show, check, nullptr);
}

void addContext(error& e, int e_class, int retry, int state, int support, const std::string& text) {
  if (Progress::isCancelled()) return;
  e.pushMessage(e_class, retry, state, support) << text;
}

void refuseControlBytes(const std::string& value) {
  if (!has_control_byte(value)) return;
  throw error(1, 1, 1, 2) << "The value " << quote_string(value)
                          << " holds a control character and cannot be written.";
}

bool holdsLogin(const std::string& text) {
  for (std::string::size_type scheme = text.find("://"); scheme != std::string::npos;
       scheme = text.find("://", scheme + 3)) {
    if (urlUserInformation(text, scheme + 3).present()) return true;
  }
  return false;
}

error fileSystemError(const std::exception& e) {
  error failure(4, 1, 1, 2);
  failure << e.what();
  return failure;
}

long nowSeconds() {
  // A steady clock is unaffected by changes of the system time, but its readings mean something
  // only as differences, not as dates.
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

long elapsedSeconds(long start) { return nowSeconds() - start; }

int askQuestion(const std::string& text) { return askStrongYesNo(text); }

}  // namespace bsd_ports
