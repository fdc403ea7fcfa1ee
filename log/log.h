#ifndef ZIRADIZI_LOG_LOG_H
#define ZIRADIZI_LOG_LOG_H

// The process-wide log.
//
// A log line is a LogStream created with a level from 0 to 3. Every piece
// written into it goes at once to each sink whose threshold admits the level:
//
//   sink                      threshold at start
//   standard error            0   (-1 while the web interface owns the console)
//   e-mail report buffer      1
//   log file                  2   (3 with --debug); pending buffer until open
//   console capture           0   (only while a Log::ConsoleMessages exists)
//
// Levels: 0 console text for the user, 1 the normal log, 2 detailed notices,
// 3 debug texts ("DEBUG: <area>: ...").
//
// Every sink gets each piece with the passwords of its URLs masked
// (maskUrlPasswords of log/url_mask.h): a URL whose parts are written as
// separate pieces is not recognised, so a URL is written as one piece.
//
// A LogStream holds the log's recursive mutex for its whole life, so lines of
// different threads never mix. Nothing is added at the end of a line: the
// writer ends it with std::endl.

#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class LogStream {
 public:
  explicit LogStream(int level);
  ~LogStream();
  LogStream(const LogStream&) = delete;
  LogStream& operator=(const LogStream&) = delete;

  int level() const { return level_; }

  LogStream& operator<<(const std::string& text);
  LogStream& operator<<(const char* text);  // null writes an empty piece
  LogStream& operator<<(char c);
  LogStream& operator<<(bool value);  // "true" / "false"
  LogStream& operator<<(int value);
  LogStream& operator<<(unsigned value);
  LogStream& operator<<(long value);
  LogStream& operator<<(unsigned long value);
  LogStream& operator<<(long long value);
  LogStream& operator<<(unsigned long long value);
  LogStream& operator<<(double value);
  // Each element as " '" element "'", three pieces each.
  LogStream& operator<<(const std::vector<std::string>& items);
  // std::endl writes "\n"; other manipulators write nothing.
  LogStream& operator<<(std::ostream& (*manipulator)(std::ostream&));

  // Types of other libraries (Version, Opsys, ...) join the log by defining
  // `void log_print(LogStream&, const T&)` beside the type. Text and numbers
  // never take this path, even where such a type converts from them; a type
  // of its own that also converts to text is printed by its log_print.
  template <typename T,
            typename = std::enable_if_t<!std::is_convertible_v<const T&, const char*> &&
                                        !std::is_same_v<T, std::string> &&
                                        !std::is_arithmetic_v<T>>,
            typename = decltype(log_print(std::declval<LogStream&>(), std::declval<const T&>()))>
  LogStream& operator<<(const T& value) {
    log_print(*this, value);
    return *this;
  }

  // The central writer: one piece of text at a level (an empty piece is
  // written as "~empty"), its URL passwords masked. Call only through a live
  // LogStream, which holds the log mutex.
  void write(int level, const std::string& text);

  // The raw writer for child-process output, at this line's level: standard
  // error gets the bytes unchanged but for the masked URL passwords, the
  // other sinks a copy that keeps only printable ASCII and line feeds,
  // masked in turn. Each chunk is masked on its own: a URL cut between two
  // chunks is not recognised. Nothing at all is written above the file
  // threshold; the e-mail buffer takes raw output only at level 0.
  void write(const char* data, int length);

 private:
  // Writes a piece to the log file (or the pending buffer), after the
  // trial-depth prefix when this is the line's first piece there.
  void fileWrite(const char* data, std::size_t size);

  int level_;
  // '#' characters still owed before the line's first piece in the file.
  int prefix_ = 0;
};

namespace Log {

// Opens the log file. Text logged before this call (kept in the pending
// buffer) is written to the start of the new content. The file is opened
// without following symbolic links and is used only when it is a regular
// file with a single link owned by the effective user; anything else at the
// name (a link, another user's file, a FIFO) is replaced in one step by a
// new file, another user's directory changes places with it (open_own_file
// of posix_io.h), which one level-1 warning line in the new file tells. A
// new file gets mode 0600. A failure (a directory of the user's own at the
// name, a name that cannot be replaced) is logged as one level-0 warning
// line and the other sinks keep working.
void open(const std::string& path, bool truncate);

// The line (its line end included) that tells on standard error that a
// write to the log file failed, from the file's name and the system's reason
// ("No space left on device"). The first failed write of the process is told
// so, once; the text written afterwards is lost as before. Without a notice
// nothing is told.
using FileFailureNotice = std::string (*)(const std::string& path, const std::string& reason);
void setFileFailureNotice(FileFailureNotice notice);

// Keeps no log file in this run: the pending text is dropped, and so is the
// file text written afterwards, as after a failed open() but without a
// warning. getFileName() stays "".
void keepNoFile();

// The path given to the last open(), "" before the first.
std::string getFileName();

// The descriptor of the open log file, -1 before open() or after a failed
// one. A forked child, which must not take the log mutex, writes its single
// failure line straight to it.
int fileDescriptor();

// Thresholds of the console (standard error) and of the log file.
void setConsoleThreshold(int level);
int consoleThreshold();
void setFileThreshold(int level);
int fileThreshold();
int mailThreshold();
int captureThreshold();

// Whether some sink takes a piece at `level`. A text built only for a
// level that may be filtered (a debug listing) is built only when true.
bool wanted(int level);

// Everything written at the e-mail threshold or below during this run: the
// body of the notification mail.
std::string getMailText();

// Nesting depth of trial dependency resolutions: each line that reaches the
// log file starts there with that many '#' (a line that the file's threshold
// keeps out leaves none). Changed only through TrialDepthGuard.
int trialDepth();

class TrialDepthGuard {
 public:
  TrialDepthGuard();
  ~TrialDepthGuard();
  TrialDepthGuard(const TrialDepthGuard&) = delete;
  TrialDepthGuard& operator=(const TrialDepthGuard&) = delete;
};

// The capture of level-0 console text and the read-back of the log file
// written since the capture began, kept by the web interface's installation
// job. At most one exists at a time; a new one replaces the previous buffer.
// Constructing one before open() is a programming error.
class ConsoleMessages {
 public:
  static constexpr std::size_t kChunk = 262144;

  ConsoleMessages();
  ~ConsoleMessages();
  ConsoleMessages(const ConsoleMessages&) = delete;
  ConsoleMessages& operator=(const ConsoleMessages&) = delete;

  // The first kChunk bytes of the capture; the read position moves past them.
  std::string get_all();
  // Up to kChunk bytes from the read position on.
  std::string get_next();
  // The log file from the capture's start, limited to the last `max` bytes
  // (cut after the first line feed within 300 bytes). "" when unreadable.
  std::string get_log(long long max);

 private:
  std::size_t read_position_;
  long long start_position_;
  unsigned generation_ = 0;
};

}  // namespace Log

#endif
