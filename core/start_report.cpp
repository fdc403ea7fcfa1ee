/*
 * Passes a one-line start result through a pipe, as writer and as reader. The writing functions
 * build the line and meet in writeLine(), while readStartReport() gathers bytes up to the line
 * end, polling against a deadline, and turns them into an outcome. The launcher's functions share
 * g_launcher: takeLauncherReport() has to run first to set it, and telling or forgetting closes
 * the pipe and puts it back to -1, after which nothing more is sent.
 */
#include "core/start_report.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/sigpipe_block.h"
#include "core/utils.h"
#include "log/posix_io.h"

namespace start_report {

namespace {

using Clock = std::chrono::steady_clock;

const char kListeningWord[] = "listening ";
const char kFailedWord[] = "failed ";

// Writes one line, as much of it as the pipe takes, with SIGPIPE blocked:
// a reader that has gone fails the write instead of ending the writer.
// Whether the whole line was written.
bool writeLine(int fd, const std::string& line) {
  std::string text = line.substr(0, kMaxStartReport - 1);
  text += '\n';
  const SigpipeBlock block;
  return write_all(fd, text) == 0;
}

// The wait until `deadline`, in whole milliseconds rounded down; with
// `sliced`, at most kStopPoll.
int waitMs(Clock::time_point deadline, bool sliced) {
  long long left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (sliced) left = std::min<long long>(left, kStopPoll.count());
  // poll() takes a negative wait as no limit, so a passed deadline must give 0. Less than 1 ms
  // left gives 0 too, and the reader then polls without sleeping until the deadline.
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// The descriptor of the launcher's pipe, -1 without one.
int g_launcher = -1;

}  // namespace

bool reportListening(int fd, long pid) { return writeLine(fd, kListeningWord + std::to_string(pid)); }

bool reportFailure(int fd, const std::string& reason) {
  // One line: the line ends at the end of the error text go, those inside
  // it are escaped.
  std::string text = reason;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::string line = kFailedWord;
  for (const char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\\') {
      // Without this, a reason holding a backslash followed by n would come back with a line end
      // in it.
      line += "\\\\";
    } else {
      line += c;
    }
  }
  return writeLine(fd, line);
}

bool reportListeningAndClose(int& fd, long pid) {
  if (fd < 0) return true;
  const bool written = reportListening(fd, pid);
  ::close(fd);
  // Later calls then return at once and cannot close a descriptor that has since taken the same
  // number.
  fd = -1;
  return written;
}

bool reportFailureAndClose(int& fd, const std::string& reason) {
  if (fd < 0) return true;
  const bool written = reportFailure(fd, reason);
  ::close(fd);
  fd = -1;
  return written;
}

StartReport readStartReport(int fd, std::chrono::milliseconds limit,
                            const std::function<bool()>& stop) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::string line;
  bool whole = false;
  while (!whole && line.size() < kMaxStartReport) {
    if (stop && stop()) return {StartReport::kStopped, 0, ""};
    struct pollfd item = {fd, POLLIN, 0};
    const int ready = ::poll(&item, 1, waitMs(deadline, static_cast<bool>(stop)));
    if (ready < 0 && errno == EINTR) continue;
    // The wait is whole milliseconds, rounded down: the limit is kept to
    // its end.
    if (ready == 0 && Clock::now() < deadline) continue;
    if (ready <= 0) return {StartReport::kLate, 0, ""};
    char buffer[256];
    // Asks for no more than still fits: with 1000 bytes held, 24. A line that reaches 1024 bytes
    // without a line end leaves the loop and counts as kEnded.
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, kMaxStartReport - line.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
    const std::size_t end = line.find('\n');
    if (end != std::string::npos) {
      line.erase(end);
      whole = true;
    }
  }
  if (!whole) return {StartReport::kEnded, 0, ""};
  const std::size_t listening = sizeof kListeningWord - 1;
  if (line.compare(0, listening, kListeningWord) == 0) {
    char* end = nullptr;
    const long pid = std::strtol(line.c_str() + listening, &end, 10);
    // Refuses `listening ` without digits, `listening 12x` and a pid of 0 or below; these fall
    // through to the unreadable report.
    if (pid > 0 && end != line.c_str() + listening && *end == '\0') {
      return {StartReport::kListening, pid, ""};
    }
  }
  const std::size_t failed = sizeof kFailedWord - 1;
  if (line.compare(0, failed, kFailedWord) == 0) {
    // A backslash that a cut left without its letter goes.
    std::string reason;
    for (std::size_t i = failed; i < line.size(); ++i) {
      if (line[i] != '\\') {
        reason += line[i];
      } else if (++i < line.size()) {
        // i now stands on the character after the backslash: n and r become control characters,
        // anything else stands for itself, so two backslashes give one.
        reason += line[i] == 'n' ? '\n' : line[i] == 'r' ? '\r' : line[i];
      }
    }
    return {StartReport::kFailed, 0, reason};
  }
  return {StartReport::kFailed, 0, "unreadable start report"};
}

void takeLauncherReport() {
  const char* value = std::getenv(kLauncherReportVariable);
  if (value == nullptr) return;
  const std::string text = value;
  // Comes after the copy, since changing the environment may invalidate what getenv() returned,
  // and before the checks, so that a refused value is not passed on to child processes either.
  unset_env(kLauncherReportVariable);
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || number <= 2 || number > INT_MAX) return;
  const int fd = static_cast<int>(number);
  struct stat status;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode) || flags < 0 ||
      (flags & O_ACCMODE) != O_WRONLY) {
    return;
  }
  g_launcher = fd;
}

bool launcherWaits() { return g_launcher >= 0; }

void keepLauncherReportFromExec() {
  if (g_launcher < 0) return;
  const int flags = ::fcntl(g_launcher, F_GETFD);
  if (flags >= 0) ::fcntl(g_launcher, F_SETFD, flags | FD_CLOEXEC);
}

LauncherReportHandedOn::LauncherReportHandedOn() {
  // The number still names the pipe after the exec only if keepLauncherReportFromExec() has not
  // made it close-on-exec.
  if (g_launcher >= 0) set_env(kLauncherReportVariable, std::to_string(g_launcher));
}

LauncherReportHandedOn::~LauncherReportHandedOn() {
  if (g_launcher >= 0) unset_env(kLauncherReportVariable);
}

bool tellLauncherListening() {
  // g_launcher goes in by reference and becomes -1 even when the write fails, so there is no
  // second attempt.
  return reportListeningAndClose(g_launcher, static_cast<long>(::getpid()));
}

bool tellLauncherFailure(const std::string& reason) { return reportFailureAndClose(g_launcher, reason); }

void forgetLauncherReport() {
  if (g_launcher < 0) return;
  ::close(g_launcher);
  g_launcher = -1;
}

}  // namespace start_report
