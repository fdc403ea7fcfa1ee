#include "error_reports/error_report_stream.h"

#include <mutex>

#include "log/log.h"
#include "log/url_mask.h"

namespace {

// The buffer and its lock. The installation may run in a thread of its own
// (web interface) while the main thread also writes report lines, so the
// appends are serialised here; the log serialises its own output.
std::mutex& bufferMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& buffer() {
  static std::string text;
  return text;
}

}  // namespace

ErrorReportStream& ErrorReportStream::write(const std::string& text) {
  try {
    if (level >= 0) {
      // One LogStream per piece: the log mutex is taken and released here, not
      // held from the first piece of a report line to its last.
      LogStream(level) << text;
    }
    if (!text.empty()) {
      // The report leaves the machine: the buffer keeps the piece as the
      // log shows it, its URL passwords masked.
      const std::string masked = maskUrlPasswords(text);
      std::lock_guard<std::mutex> lock(bufferMutex());
      buffer() += masked;
    }
  } catch (...) {
    // A report line must never turn into a failure of its own (the writers
    // are often already handling one); a piece that cannot be kept is lost.
  }
  return *this;
}

ErrorReportStream& ErrorReportStream::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
  std::string text;
  try {
    std::ostringstream out;
    manipulator(out);
    text = out.str();
  } catch (...) {
    return *this;
  }
  if (!text.empty()) write(text);
  return *this;
}

std::string errorReportText() {
  std::lock_guard<std::mutex> lock(bufferMutex());
  return buffer();
}

std::string takeErrorReportText() {
  std::string taken;
  std::lock_guard<std::mutex> lock(bufferMutex());
  taken.swap(buffer());
  return taken;
}
