/*
 * Builds one message text and delivers it either as a thrown error or as a log line, so both forms
 * read the same.
 */
#include "core/not_available.h"

#include "log/log.h"

namespace {

std::string message(const std::string& what) { return what + " is not available in this build."; }

}  // namespace

error not_available_error(const std::string& what) {
  error e(3, 1, 1, 3);
  e << message(what);
  return e;
}

void not_available(const std::string& what) { throw not_available_error(what); }

void log_not_available(int level, const std::string& what) {
  LogStream(level) << message(what) << std::endl;
}
