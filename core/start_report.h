#ifndef ZIRADIZI_CORE_START_REPORT_H
#define ZIRADIZI_CORE_START_REPORT_H

// The start report: a process started to listen for others tells the one
// that started it, in one line on a pipe, that it listens, or why it does
// not. The status server tells the installer that forked it, the web-server
// process its back end, and the web interface that "--service-mode" started
// tells that launcher (the launcher's report, below).
//
// The line is "listening <pid>" or "failed <reason>" and a line end, at
// most kMaxStartReport bytes in all: a longer reason is cut. A reason may
// have several lines: the line ends at its end go, and those inside it are
// sent as "\n" ("\r" for a carriage return, "\\" for a backslash), which
// the reader turns back. The reader waits for the line up to a time limit; a
// writer that ends (or closes the pipe) without a whole line has ended
// without a report.
//
// The launcher's report: a launcher hands the started program the write end
// of its pipe as a descriptor and names that descriptor in the environment
// variable kLauncherReportVariable. The started program takes it
// (takeLauncherReport), says once whether it listens or why not, and holds
// the pipe no longer; the launcher reads the report as any other. A
// launcher that gave up waiting has closed its end: the report then fails,
// and the started program is to end rather than listen for nobody.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace start_report {

// The longest report line, its line end included.
constexpr std::size_t kMaxStartReport = 1024;

// The line is written with SIGPIPE blocked: a reader that has gone fails
// the write (EPIPE) instead of ending the writer. Each returns whether the
// whole line was written; false, as a rule, means that nobody reads it.
bool reportListening(int fd, long pid);
bool reportFailure(int fd, const std::string& reason);
// The same on a pipe that is then closed, `fd` becoming -1; nothing (and
// true) for -1, so that a pipe is reported on once.
bool reportListeningAndClose(int& fd, long pid);
bool reportFailureAndClose(int& fd, const std::string& reason);

// What the reader found: the writer listens (with its pid), failed (with
// its reason), ended without a report, sent none within the time limit, or
// the reader's `stop` asked it to give up first.
struct StartReport {
  enum Outcome { kListening, kFailed, kEnded, kLate, kStopped };
  Outcome outcome;
  long pid;
  std::string reason;
};

// Reads the report from `fd` for up to `limit`. `stop`, when given, is asked
// at least every kStopPoll while nothing has come; true ends the wait with
// kStopped. A line that is not a report is kFailed with the reason
// "unreadable start report".
constexpr std::chrono::milliseconds kStopPoll{10};
StartReport readStartReport(int fd, std::chrono::milliseconds limit,
                            const std::function<bool()>& stop = nullptr);

// ---- The launcher's report

// The environment variable that names the descriptor of the launcher's
// pipe, in decimal.
inline constexpr char kLauncherReportVariable[] = "ZIRADIZI_START_REPORT";

// In the started program, before it starts anything: takes the variable
// out of the environment and keeps the descriptor it names when that is
// the write end of a pipe; anything else is ignored (a stray variable
// touches no descriptor). The descriptor stays as it was inherited, so that
// an exec of a newer build of the program (LauncherReportHandedOn) keeps it.
void takeLauncherReport();
// Whether a launcher waits for this process's report.
bool launcherWaits();
// From here on no exec of this program takes the pipe along: it becomes
// close-on-exec.
void keepLauncherReportFromExec();
// Puts the variable back into the environment for an exec of the program
// that is to report in this one's place (the switch to a newer build); the
// object's end takes it out again, when no exec happened.
class LauncherReportHandedOn {
 public:
  LauncherReportHandedOn();
  ~LauncherReportHandedOn();
  LauncherReportHandedOn(const LauncherReportHandedOn&) = delete;
  LauncherReportHandedOn& operator=(const LauncherReportHandedOn&) = delete;
};
// Tells the launcher that this process listens, or why it does not, and
// closes the pipe; nothing when no launcher waits or once it was told.
// False when a launcher was to be told and the report could not be
// written: the launcher gave up waiting and closed its end, and nobody
// learns of this process from it.
bool tellLauncherListening();
bool tellLauncherFailure(const std::string& reason);
// Closes the pipe without a report: in a child forked from the program (its
// end would keep the launcher from seeing this one's end), or where the
// program does not start what the launcher waits for.
void forgetLauncherReport();

}  // namespace start_report

#endif
