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
// The command runs as "/bin/sh -c <command>" with LC_ALL=C and LANG=C; its
// standard input and the rest of the environment are the installer's. The
// child keeps no descriptor of the installer beyond its 0, 1 and 2.
//
// Callers that rely on the failure of a checked command MUST call close():
// destructors never throw, so a destructor that finds a failed command only
// logs the error at level 1.
//
// Also here: `Pipe`, the pipe record of the command runners, `programName`,
// the program a command line names in error texts, and the preparation of
// forked children shared by every command runner (namespace child_exec).

#include <sys/types.h>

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
  // Calls close() when it has not run; a failure is logged, never thrown.
  ~SystemCmd();
  SystemCmd(const SystemCmd&) = delete;
  SystemCmd& operator=(const SystemCmd&) = delete;

  // Waits for the command once (later calls return the stored result): its
  // exit status, or 127 when it was ended by a signal.
  int wait();

  // Closes `file`, waits for the command, joins the logger thread (it ends
  // when every process holding the command's standard error has closed it)
  // and, with check set, throws error (4, 2, 2, 2) "ziradizi: Error in
  // execution of <programName>" for a non-zero status. Logs the level-3
  // lines "SystemCmd::~SystemCmd() entry " and "SystemCmd::~SystemCmd() out "
  // around it. Only the first call does anything.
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

  std::string command_;
  bool check_;
  pid_t pid_;
  int status_;
  bool closed_;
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
// _exit so that no duplicated stdio buffer is flushed.
namespace child_exec {

// Argument vector and environment for execve("/bin/sh", ...).
class ShellProgram {
 public:
  // argv = {argv0, "-c", command}. With c_locale the environment is the
  // current one with LC_ALL and LANG set to "C"; otherwise the current one.
  ShellProgram(const char* argv0, const std::string& command, bool c_locale);
  ShellProgram(const ShellProgram&) = delete;
  ShellProgram& operator=(const ShellProgram&) = delete;

  // Executes "/bin/sh"; returns only on failure, with errno set.
  void exec() const noexcept;

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  bool own_env_;
};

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

}  // namespace child_exec

#endif
