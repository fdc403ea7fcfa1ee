#include "log/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

#include "log/posix_io.h"
#include "log/url_mask.h"

namespace {

constexpr int kMailThreshold = 1;
constexpr int kCaptureThreshold = 0;
const std::string kEmptyPiece = "~empty";

// The log file once Log::open has been called. A failed open leaves a sink
// with no descriptor: its text is lost, as is the text that was pending.
struct FileSink {
  int fd = -1;
};

struct LogState {
  std::recursive_mutex mutex;
  std::string file_name;
  std::string mail;
  std::string pending;
  // File text of the lines being written, sent with one write(2) when a
  // piece ends a line and when the writing LogStream ends (see file_write).
  std::string file_buffer;
  std::unique_ptr<std::string> capture;
  unsigned capture_generation = 0;
  std::atomic<int> console_threshold{0};
  std::atomic<int> file_threshold{2};
  std::atomic<int> trial_depth{0};
  Log::FileFailureNotice file_failure_notice = nullptr;
  // Whether a failed write to the log file has been told.
  bool file_failure_told = false;
};

// Built on first use and never destroyed, so that lines logged from static
// destructors or late threads still find it.
LogState& state() {
  static LogState* s = new LogState;
  return *s;
}

}  // namespace

namespace Log {
namespace {
// The open log file; null until Log::open.
FileSink* stream = nullptr;
}  // namespace
}  // namespace Log

namespace {

// The sinks never report failures: a write that cannot be completed is
// dropped. Only the log file's first failed write is told, once per process,
// on standard error (see tell_file_failure).
//
// Text for the open log file is gathered under the log mutex and written
// when a piece ends with a line feed, so a line costs one system call, not
// one per piece; the order of the bytes is that of the pieces. Whatever is
// left (a line without its line feed) goes out when a LogStream ends, and
// before anything else reads or writes the file (see flush_file).
constexpr std::size_t kFileBufferLimit = 65536;

// Tells on standard error, once per process, that a write to the log file
// failed with `code`: the log lacks text from there on (a full /tmp). The
// text comes from the notice that the program set, if any. Called with the
// log mutex held; a notice that logs finds the failure told already.
void tell_file_failure(int code) {
  LogState& s = state();
  if (s.file_failure_told) return;
  s.file_failure_told = true;
  if (s.file_failure_notice == nullptr) return;
  try {
    const std::string text = s.file_failure_notice(s.file_name, system_error_text(code));
    write_all(STDERR_FILENO, text);
  } catch (...) {
    // A sink never throws.
  }
}

void flush_file() {
  LogState& s = state();
  if (s.file_buffer.empty()) return;
  int failure = 0;
  if (Log::stream != nullptr && Log::stream->fd >= 0) {
    failure = write_all(Log::stream->fd, s.file_buffer.data(), s.file_buffer.size());
  }
  // Emptied before a failure is told, so that a notice that logs does not
  // write the same text again.
  s.file_buffer.clear();
  if (failure != 0) tell_file_failure(failure);
}

void file_write(const char* data, std::size_t size) {
  if (Log::stream == nullptr) {
    state().pending.append(data, size);
  } else if (Log::stream->fd >= 0 && size > 0) {
    std::string& buffer = state().file_buffer;
    buffer.append(data, size);
    if (buffer.back() == '\n' || buffer.size() >= kFileBufferLimit) flush_file();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// LogStream

LogStream::LogStream(int level) : level_(level) {
  state().mutex.lock();
  prefix_ = state().trial_depth.load(std::memory_order_relaxed);
}

void LogStream::fileWrite(const char* data, std::size_t size) {
  // The trial-depth prefix goes before the line's first piece that reaches
  // the file: a line that the file's threshold keeps out leaves nothing.
  if (prefix_ > 0 && Log::stream != nullptr && Log::stream->fd >= 0) {
    state().file_buffer.append(static_cast<std::size_t>(prefix_), '#');
  }
  prefix_ = 0;
  file_write(data, size);
}

LogStream::~LogStream() {
  flush_file();
  state().mutex.unlock();
}

void LogStream::write(int level, const std::string& text) {
  LogState& s = state();
  const bool to_console = level <= s.console_threshold.load(std::memory_order_relaxed);
  const bool to_mail = level <= kMailThreshold;
  const bool to_file = level <= s.file_threshold.load(std::memory_order_relaxed);
  const bool to_capture = s.capture && level <= kCaptureThreshold;
  // A piece no sink takes (debug text of a quiet run) costs no masking.
  if (!to_console && !to_mail && !to_file && !to_capture) return;
  // Every sink may leave the machine (the mail, a console read by a
  // monitoring tool, the log file attached to a report).
  // Most pieces hold no '@' and so no password: they are written as they
  // are, without a copy.
  const std::string& raw = text.empty() ? kEmptyPiece : text;
  std::string masked;
  if (raw.find('@') != std::string::npos) masked = maskUrlPasswords(raw);
  const std::string& piece = masked.empty() ? raw : masked;
  if (to_console) write_all(STDERR_FILENO, piece.data(), piece.size());
  if (to_mail) s.mail += piece;
  if (to_file) fileWrite(piece.data(), piece.size());
  if (to_capture) *s.capture += piece;
}

void LogStream::write(const char* data, int length) {
  LogState& s = state();
  if (length <= 0 || level_ > s.file_threshold.load(std::memory_order_relaxed)) return;
  const std::size_t size = static_cast<std::size_t>(length);
  if (level_ <= s.console_threshold.load(std::memory_order_relaxed)) {
    const std::string shown = maskUrlPasswords(std::string(data, size));
    write_all(STDERR_FILENO, shown.data(), shown.size());
  }
  // Printable ASCII and line feeds only: terminal control sequences, carriage
  // returns and multi-byte characters of tool output stay on the console.
  // Masked after the filter, as dropping a control character may join the
  // parts of a URL.
  std::string kept;
  kept.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if ((c >= 0x20 && c <= 0x7F) || c == '\n') kept.push_back(static_cast<char>(c));
  }
  const std::string filtered = maskUrlPasswords(kept);
  if (level_ == 0) s.mail += filtered;
  fileWrite(filtered.data(), filtered.size());
  // A command's output is in the file as soon as it arrives.
  flush_file();
  if (s.capture && level_ <= kCaptureThreshold) *s.capture += filtered;
}

LogStream& LogStream::operator<<(const std::string& text) {
  write(level_, text);
  return *this;
}

LogStream& LogStream::operator<<(const char* text) {
  write(level_, text == nullptr ? std::string() : std::string(text));
  return *this;
}

LogStream& LogStream::operator<<(char c) {
  write(level_, std::string(1, c));
  return *this;
}

LogStream& LogStream::operator<<(bool value) {
  write(level_, value ? "true" : "false");
  return *this;
}

LogStream& LogStream::operator<<(int value) {
  write(level_, std::to_string(value));
  return *this;
}

LogStream& LogStream::operator<<(unsigned value) {
  write(level_, std::to_string(value));
  return *this;
}

LogStream& LogStream::operator<<(long value) {
  write(level_, std::to_string(value));
  return *this;
}

LogStream& LogStream::operator<<(unsigned long value) {
  write(level_, std::to_string(value));
  return *this;
}

LogStream& LogStream::operator<<(long long value) {
  write(level_, std::to_string(value));
  return *this;
}

LogStream& LogStream::operator<<(unsigned long long value) {
  write(level_, std::to_string(value));
  return *this;
}

LogStream& LogStream::operator<<(double value) {
  std::ostringstream out;
  out << value;
  write(level_, out.str());
  return *this;
}

LogStream& LogStream::operator<<(const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    write(level_, " '");
    write(level_, item);
    write(level_, "'");
  }
  return *this;
}

LogStream& LogStream::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
  using Manipulator = std::ostream& (*)(std::ostream&);
  if (manipulator == static_cast<Manipulator>(std::endl<char, std::char_traits<char>>)) {
    write(level_, "\n");
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Log

namespace Log {

namespace {

// Restores the process umask when the scope ends, also on failure.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(previous_); }

 private:
  mode_t previous_;
};

// Opens the log file for appending as a file of the effective user's own
// (open_own_file: whatever else stands at the name is replaced, never
// followed) and empties it with `truncate`. Returns the descriptor, or -1
// with the reason; `replaced` says what a replacement removed.
int open_log_file(const std::string& path, bool truncate, std::string& reason,
                  std::string& replaced) {
  OwnFileOpening opening = open_own_file(path, O_APPEND, 0600);
  replaced = opening.replaced;
  if (opening.fd < 0) {
    reason = opening.failure;
    return -1;
  }
  if (truncate && ::ftruncate(opening.fd, 0) != 0) {
    reason = std::strerror(errno);
    ::close(opening.fd);
    return -1;
  }
  return opening.fd;
}

// Writes out and closes the open log file, if any, and leaves the sink
// without a descriptor. Called with the log mutex held.
void close_file_sink() {
  flush_file();
  if (stream != nullptr) {
    if (stream->fd >= 0) ::close(stream->fd);
  } else {
    stream = new FileSink;
  }
  stream->fd = -1;
}

}  // namespace

void open(const std::string& path, bool truncate) {
  LogState& s = state();
  std::string reason;
  std::string replaced;
  {
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    close_file_sink();
    s.file_name = path;

    {
      UmaskGuard umask_guard(077);
      stream->fd = open_log_file(path, truncate, reason, replaced);
    }
    const int failure = stream->fd >= 0 ? write_all(stream->fd, s.pending.data(), s.pending.size()) : 0;
    s.pending.clear();
    s.pending.shrink_to_fit();
    if (failure != 0) tell_file_failure(failure);
  }
  if (!reason.empty()) {
    LogStream(0) << "Warning: cannot open the log file " << path << ": " << reason << std::endl;
  } else if (!replaced.empty()) {
    LogStream(1) << "Warning: the log file " << path << " was made anew (" << replaced << ")."
                 << std::endl;
  }
}

void setFileFailureNotice(FileFailureNotice notice) {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  state().file_failure_notice = notice;
}

void keepNoFile() {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  close_file_sink();
  s.file_name.clear();
  s.pending.clear();
  s.pending.shrink_to_fit();
}

std::string getFileName() {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  return state().file_name;
}

int fileDescriptor() {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  // The caller writes to the descriptor itself (a forked child's failure
  // line): what this process has gathered goes first.
  flush_file();
  return stream == nullptr ? -1 : stream->fd;
}

void setConsoleThreshold(int level) { state().console_threshold.store(level, std::memory_order_relaxed); }
int consoleThreshold() { return state().console_threshold.load(std::memory_order_relaxed); }
void setFileThreshold(int level) { state().file_threshold.store(level, std::memory_order_relaxed); }
int fileThreshold() { return state().file_threshold.load(std::memory_order_relaxed); }
int mailThreshold() { return kMailThreshold; }
int captureThreshold() { return kCaptureThreshold; }
bool wanted(int level) {
  return level <= consoleThreshold() || level <= kMailThreshold || level <= fileThreshold() ||
         level <= kCaptureThreshold;
}

std::string getMailText() {
  std::lock_guard<std::recursive_mutex> lock(state().mutex);
  return state().mail;
}

int trialDepth() { return state().trial_depth.load(std::memory_order_relaxed); }

TrialDepthGuard::TrialDepthGuard() { state().trial_depth.fetch_add(1, std::memory_order_relaxed); }
TrialDepthGuard::~TrialDepthGuard() { state().trial_depth.fetch_sub(1, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// ConsoleMessages

namespace {

long long current_file_end() {
  flush_file();
  if (stream == nullptr || stream->fd < 0) return -1;
  return static_cast<long long>(::lseek(stream->fd, 0, SEEK_END));
}

}  // namespace

ConsoleMessages::ConsoleMessages() : read_position_(0), start_position_(0) {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  assert(Log::stream != nullptr && "capture started before the log file was opened");
  s.capture = std::make_unique<std::string>();
  ++s.capture_generation;
  generation_ = s.capture_generation;
  start_position_ = current_file_end();
}

ConsoleMessages::~ConsoleMessages() {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // A capture that replaced this one stays alive.
  if (s.capture_generation == generation_) s.capture.reset();
}

std::string ConsoleMessages::get_all() {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!s.capture) return std::string();
  std::size_t n = std::min(s.capture->size(), kChunk);
  read_position_ = n;
  return s.capture->substr(0, n);
}

std::string ConsoleMessages::get_next() {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (!s.capture || read_position_ >= s.capture->size()) return std::string();
  std::size_t n = std::min(s.capture->size() - read_position_, kChunk);
  std::string out = s.capture->substr(read_position_, n);
  read_position_ += n;
  return out;
}

std::string ConsoleMessages::get_log(long long max) {
  LogState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  assert(Log::stream != nullptr && "log read back before the log file was opened");
  long long end = current_file_end();
  if (end < 0 || start_position_ < 0) return std::string();

  int fd = ::open(s.file_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string();

  std::string out;
  long long from = start_position_;
  bool cut = false;
  if (end - start_position_ > max) {
    from = end - max;
    cut = true;
  }
  if (::lseek(fd, from, SEEK_SET) == from) {
    char block[65536];
    for (;;) {
      ssize_t n = ::read(fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.append(block, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);

  if (cut) {
    // Start after the first line feed within 300 bytes, so the text begins
    // with a whole line where one is in reach.
    std::size_t limit = std::min<std::size_t>(out.size(), 300);
    std::size_t skip = limit;
    for (std::size_t i = 0; i < limit; ++i) {
      if (out[i] == '\n') {
        skip = i + 1;
        break;
      }
    }
    out.erase(0, skip);
  }
  return out;
}

}  // namespace Log
