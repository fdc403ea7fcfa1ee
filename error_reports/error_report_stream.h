#ifndef ZIRADIZI_ERROR_REPORTS_ERROR_REPORT_STREAM_H
#define ZIRADIZI_ERROR_REPORTS_ERROR_REPORT_STREAM_H

// Error-report lines: what a run did and what went wrong, collected in one
// process-wide text (the error-report buffer) that is sent with the report
// of a failed run.
//
// A line is a short-lived ErrorReportStream with a level, written as a chain
// of pieces ending in std::endl:
//
//   ErrorReportStream(-1) << "Return code: " << status << std::endl;
//
// Every piece is written to the log through a LogStream of its own, at the
// stream's level when that level is 0 or more (-1: the report only), and
// every non-empty piece is appended to the buffer, with the passwords of its
// URLs masked as the log masks them (maskUrlPasswords of log/url_mask.h;
// a URL is written as one piece). Pieces of different threads may
// interleave between pieces, never within one. Writing never throws.

#include <ostream>
#include <sstream>
#include <string>

class ErrorReportStream {
 public:
  explicit ErrorReportStream(int level) : level(level) {}

  // Writes one piece: logged at the stream's level (0 to 3), appended to the
  // buffer when not empty. Never throws.
  ErrorReportStream& write(const std::string& text);

  ErrorReportStream& operator<<(const std::string& text) { return write(text); }
  // A null pointer writes an empty piece.
  ErrorReportStream& operator<<(const char* text) { return write(text ? text : ""); }
  // std::endl writes the piece "\n"; manipulators that print nothing (such
  // as std::flush) write no piece.
  ErrorReportStream& operator<<(std::ostream& (*manipulator)(std::ostream&));
  // Anything a std::ostream can print, formatted as a std::ostringstream
  // formats it.
  template <typename T>
  ErrorReportStream& operator<<(const T& value) {
    std::ostringstream text;
    text << value;
    return write(text.str());
  }

  int level;
};

// A copy of the error-report buffer: every non-empty piece written since
// the buffer was last taken, in the order the writes happened.
std::string errorReportText();

// Takes the buffer's text out, leaving the buffer empty, in one step under
// the buffer's lock: a piece written meanwhile is either in the text taken
// or stays for the next taker, never lost or torn.
std::string takeErrorReportText();

#endif
