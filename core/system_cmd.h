#ifndef ZIRADIZI_CORE_SYSTEM_CMD_H
#define ZIRADIZI_CORE_SYSTEM_CMD_H

// SystemCmd: one shell command line whose standard output the caller reads
// through a stdio stream, while a thread of the object copies the command's
// standard error into the log at level 0.
//
//   SystemCmd cmd("rpm -qa ...", SystemCmd::READ, true);
//   char line[4096];
//   while (fgets(line, sizeof line, cmd.file)) { ... }
//   cmd.close();   // throws when the command failed and check was set
//
// The command runs as "/bin/sh -c <command>" with LC_ALL=C and LANG=C, as
// the leader of a process group of its own; its standard input and the rest
// of the environment are the installer's. The child keeps no descriptor of
// the installer beyond its 0, 1 and 2.
//
// Callers that rely on the failure of a checked command MUST call close():
// destructors never throw, so a destructor that finds a failed command only
// logs the error at level 1.
//
// Also here: `Pipe`, the pipe record of the command runners, `programName`,
// the program a command line names in error texts, and what every command
// runner shares (namespace child_exec): the preparation of forked children
// and the process group of each command, which a cancel stops as a whole.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The program named by a command line: the first word, splitting at ' '
// only, that is neither "env" nor "sh" and contains no '='. When no word
// qualifies, the whole line unchanged ("" for "", "   " for "   ").
// "env LANG=C LC_ALL=C yum info x" gives "yum"; "sh -c foo" gives "-c".
std::string programName(const std::string& command);

// A pipe, both ends close-on-exec, so that the children of other threads
// never inherit them. A closed end is marked -1 (descriptor 0 is a valid end
// when standard input is closed).
class Pipe {
 public:
  // Throws error (4, 2, 1, 1) "Pipe: Can't create pipe: <system error>".
  Pipe();
  // Closes each open end, ignoring the result.
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // The read end ("out": where data comes out), the write end ("in").
  // A closed end throws error (3, 2, 1, 3) "Pipe: out() end is already
  // closed" or "Pipe: in() end is already closed".
  int out() const;
  int in() const;

  // Closes an end; nothing for an end already closed. A failing close throws
  // error (4, 2, 1, 1) "Pipe: <address> Can't close out fd <n>:<system error>"
  // (" in fd " for closeIn); the end counts as closed all the same, so it is
  // never closed twice.
  void closeOut();
  void closeIn();

  // Gives up the read end without closing it (a FILE* took it over).
  int releaseOut();

 private:
  int ends_[2];
};

class SystemCmd {
 public:
  // The direction of the data stream. Only reading the command's standard
  // output is supported; any other value is an internal error.
  using open_mode_t = int;
  static constexpr open_mode_t READ = 0;

  // Starts the command. On return `file` is readable. Throws error
  // (4, 2, 1, 1) with the catalogue text "err_exec_forkfail" when the fork
  // fails, and (4, 2, 1, 1) "SystemCmd: Can't create FILE from FD: <system
  // error>" when the stream cannot be opened; a failure after the fork stops
  // and reaps the child first.
  SystemCmd(const std::string& command, open_mode_t mode, bool check);
  // Does what close() does when it has not run, except that it is no
  // checkpoint; a failure is logged, never thrown.
  ~SystemCmd();
  SystemCmd(const SystemCmd&) = delete;
  SystemCmd& operator=(const SystemCmd&) = delete;

  // Waits for the command once (later calls return the stored result): its
  // exit status, or 127 when it was ended by a signal. While the run is
  // being cancelled (child_exec::stopped_by_cancel), the command is not
  // waited for but stopped, with every process of its group
  // (child_exec::stop_group).
  int wait();

  // Closes `file`, waits for the command as wait() does, joins the logger
  // thread (it ends when every process holding the command's standard error
  // has closed it) and, with check set, throws error (4, 2, 2, 2)
  // "ziradizi: Error in execution of <programName>" for a non-zero status.
  // A command stopped for a cancel makes close() a checkpoint instead
  // (Progress::checkCancel: the user-canceled error while the request is
  // pending or taken). Logs the level-3 lines "SystemCmd::~SystemCmd()
  // entry " and "SystemCmd::~SystemCmd() out " around it. Only the first
  // call does anything.
  void close();

  // The read end of the command's standard output, mode "r".
  FILE* file;

  // The body of the logger thread: copies what arrives on a descriptor into
  // the log at level 0, one log line per read, until end of file.
  class StderrLogger {
   public:
    explicit StderrLogger(int fd) : fd_(fd) {}
    void operator()() const;

   private:
    int fd_;
  };

 private:
  // Stops a child that was started by a constructor that now fails.
  void abandonChild() noexcept;
  // Collects the child once: waits for it, or stops its group while the run
  // is being cancelled.
  void reapChild();
  // close(); with `checkpoint` false (the destructor), a stopped command
  // leaves the cancellation state as it is.
  void finish(bool checkpoint);

  std::string command_;
  bool check_;
  pid_t pid_;
  int status_;
  bool closed_;
  int cancel_at_start_;  // the cancellation state when the command started
  bool stopped_;         // ended by stop_group for a cancel
  Pipe output_;
  Pipe error_;
  std::unique_ptr<StderrLogger> logger_;
  std::unique_ptr<std::thread> thread_;
};

// ---------------------------------------------------------------------------
// Preparation of forked children, shared by the command runners.
//
// The installer has threads (log writers, the web interface), so a child
// forked from it may only call async-signal-safe functions until it execs:
// another thread may hold the log mutex or the allocator's lock at the
// moment of the fork. Everything a child needs (arguments, environment,
// failure lines) is therefore built before the fork, and the child ends with
// _exit so that no duplicated stdio buffer is flushed. Defined with the
// engine that the runners share (core/command_engine.cpp).
namespace child_exec {

// Argument vector and environment for execve("/bin/sh", ...).
class ShellProgram {
 public:
  // argv = {argv0, "-c", command}. With c_locale the environment is the
  // current one with LC_ALL and LANG set to "C"; otherwise the current one.
  ShellProgram(const char* argv0, const std::string& command, bool c_locale);
  ShellProgram(const ShellProgram&) = delete;
  ShellProgram& operator=(const ShellProgram&) = delete;

  // Executes "/bin/sh"; returns only on failure, with errno set. Every
  // descriptor from 3 up but `kept` is marked close-on-exec first: the
  // command gets only its standard input, output and error, whatever the
  // installer inherited, and `kept` (-1: none) when a runner hands it one.
  void exec(int kept = -1) const noexcept;

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  bool own_env_;
};

namespace for_tests {
// What ShellProgram::exec does to the descriptors, starting with the way
// `firstWay`: 0 close_range, 1 the list of /proc/self/fd, 2 every number
// (a kernel without close_range, a system without /proc).
void markInheritedCloseOnExec(int firstWay) noexcept;
}  // namespace for_tests

// A log line a child may write: prefix, optionally the system's text for an
// error number, suffix, with a single write(2) to a descriptor fixed before
// the fork (-1 drops the line).
class FailureLine {
 public:
  FailureLine(int fd, std::string prefix, std::string suffix = std::string());
  // Writes prefix + suffix.
  void write() const noexcept;
  // Writes prefix + the text of `err` + suffix.
  void write(int err) const noexcept;

 private:
  int fd_;
  std::string prefix_;
  std::string suffix_;
};

// The descriptor a child writes its log lines of `level` to: the open log
// file when that level reaches it, else -1 (the line is dropped, as a line
// logged before Log::open would be lost with the child). Call before forking.
int log_descriptor(int level);

// In the child: makes `in`, `out` and `err` (each -1 to keep the inherited
// one) the standard input, output and error, whatever numbers they have
// (they may themselves be 0, 1 or 2). The new 0, 1 and 2 survive exec.
// Returns false with errno set on failure.
bool redirect(int in, int out, int err) noexcept;

// In the child before exec: the default disposition of SIGPIPE (the
// installer may ignore it) and of SIGCHLD, and an empty signal mask.
void reset_signals() noexcept;

// Sets the disposition of `signal` to `handler` (SIG_DFL, SIG_IGN or a
// handler function) with an empty mask and `flags`; the disposition in
// force before goes to `previous` unless it is null. Returns whether
// sigaction succeeded. Async-signal-safe.
bool set_signal_action(int signal, void (*handler)(int), int flags = 0,
                       struct sigaction* previous = nullptr) noexcept;

// ---- The process group of a command.
//
// Every command that executeCommand, SystemCmd, ChildProcess and
// getCommandOutput start leads a process group of its own: a terminal's
// Ctrl-C reaches only the installer (which turns it into a cancel request),
// and a cancel ends the command together with everything it started.

// In the child, before exec: makes the child the leader of a new process
// group. That group is not the terminal's foreground group, where reading
// from (or configuring) the terminal would stop the command for good with
// SIGTTIN or SIGTTOU; both are ignored, so such a command gets an error
// instead. Only async-signal-safe calls.
void lead_own_group() noexcept;

// In the parent, right after the fork: puts the child into its own group
// from this side as well, so that the group exists before either of the two
// goes on, whichever runs first.
void put_in_own_group(pid_t child) noexcept;

// How long a stopped command's group has after SIGTERM before it gets
// SIGKILL.
constexpr std::chrono::milliseconds kGroupKillDelay{30000};

// The delay in force: kGroupKillDelay unless a test has lowered it.
std::chrono::milliseconds group_kill_delay();
// For tests: replaces the delay (zero or negative restores kGroupKillDelay).
void set_group_kill_delay(std::chrono::milliseconds delay);

// True while a process of group `group` is alive. A zombie does not count:
// it has ended, only its parent has not collected it yet (an init that
// never reaps leaves such zombies in the group for good).
bool group_alive(pid_t group);

// What a stop of a command reaches.
enum class StopReach {
  kGroup,  // the process group that the command's child leads
  // The child and the processes it started, found by their parent: a
  // command of the terminal that shares the installer's group (runAttached).
  kTree,
};

// Ends the process group of a command that a cancel stops: the constructor
// sends SIGTERM to the whole group (and SIGCONT, so that a stopped member
// gets it); ended() tells when no member is alive and sends SIGKILL to the
// group once the kill delay has passed. The leader is the caller's child,
// which the caller reaps itself. With StopReach::kTree the members are the
// leader and its descendants instead (those alive when the stop begins and
// those a member starts meanwhile, found in /proc by their parent; where
// /proc shows another PID namespace, the leader alone), each signalled
// alone.
class GroupStop {
 public:
  explicit GroupStop(pid_t group, StopReach reach = StopReach::kGroup);
  GroupStop(const GroupStop&) = delete;
  GroupStop& operator=(const GroupStop&) = delete;

  // One look at the group; sends SIGKILL when the delay has run out.
  bool ended();
  // How long the caller may wait before the next look, in milliseconds:
  // short at first, longer while the group takes its time, never past the
  // moment SIGKILL is due.
  int next_look_ms();

 private:
  // Sends `signal` to the group, or to every member of the tree.
  void signal_all(int signal) const;
  // Finds the live descendants of the leader: those already known and the
  // children of members, each new one sent `signal` (0: none) and SIGCONT.
  // True while the leader or a descendant is alive.
  bool sweep_tree(int signal);

  pid_t group_;
  StopReach reach_;
  std::vector<pid_t> tree_;  // kTree: the leader's live descendants found so far
  std::chrono::steady_clock::time_point kill_at_;
  bool killed_ = false;
  int interval_ms_ = 1;
};

// Whether a command started in cancellation state `state_at_start`
// (Progress::cancelState) is to be stopped now: a cancel request is pending
// or taken, or the run has stopped since the command started. A command
// started after the run had stopped belongs to what the stopped run still
// does on its way out (a roll-back, a restore) and runs to its end.
bool stopped_by_cancel(int state_at_start);

// Stops the group that the child `leader` leads, as GroupStop does, reaps
// the leader and returns once no member of the group is alive. The result
// is the leader's wait status (-1 when it could not be collected).
// Meanwhile whatever arrives on the descriptors `drain` (read ends of the
// command's output pipes) is read and dropped: an ending process that
// writes a last word (a shell reporting a job killed by the signal, a trap
// that cleans up) must not die of SIGPIPE or block on a full pipe.
int stop_group(pid_t leader, const std::vector<int>& drain = {});

}  // namespace child_exec

#endif
