#ifndef ZIRADIZI_CORE_EXEC_CMD_H
#define ZIRADIZI_CORE_EXEC_CMD_H

// Running external commands. Every command line goes through "/bin/sh -c",
// so callers quote arguments themselves. Error texts name a command by
// programName (core/system_cmd.h).
//
//   executeCommand        runs to completion; merged output logged (and
//                         captured); exit status or `error`; LC_ALL=C, LANG=C;
//                         stopped by a cancel request
//   getCommandOutput      output lines through popen; non-zero status throws;
//   getCommandOutputLine  environment inherited, standard error not redirected
//   runInBackground       detached, optional standard input, never waited for;
//                         environment inherited; optionally one descriptor
//                         handed to the command as its descriptor 3
//   ChildProcess          three pipes, input fed from a stream, output and
//                         error collected into streams, raw wait status;
//                         LC_ALL=C, LANG=C
//   runAttached           optional input text, output and error the
//                         installer's own (the terminal: a pager, "clear",
//                         the mail command); environment inherited; may take
//                         the terminal's foreground while it runs
//
// No runner leaves a descriptor of the installer open in its command beyond
// 0, 1 and 2 (and the one that runInBackground is handed), and writing a
// command's input never raises SIGPIPE in the installer.
//
// executeCommand, getCommandOutput, ChildProcess, runAttached and SystemCmd
// start their command as the leader of a process group of its own
// (child_exec in core/system_cmd.h): a terminal's Ctrl-C reaches the
// installer only (unless runAttached gives the command the terminal). When
// one of them takes a cancel request (Progress) while its command runs, it
// sends SIGTERM to the whole group, waits until every process of the group
// has ended (SIGKILL to the group after child_exec::kGroupKillDelay, 30 s),
// and only then throws the "user_canceled" error (runAttached tells its
// caller instead); nothing of the command outlives the call. The one
// exception is a command of the terminal that runAttached keeps in the
// installer's group (terminalHandOver): a cancel stops that command and the
// processes it started instead.

#include <sys/types.h>

#include <chrono>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Runs `command` to completion. Its standard output and standard error,
// merged, go to the log while it runs (level 0 with `show`, else level 2)
// and, when `capture` is given, are appended to it.
//
// Returns the exit status (0 whenever `check` is set). With `check`, status
// 127 throws (4, 1, 0, 3) "err_exec_cmd_not_found" and any other non-zero
// status throws (0, 0, 0, 0) "Command <program> exited with non-zero status
// (<status>).". A cancel request (Progress) taken while the command runs
// stops the command's process group (see above) and ends in the
// "user_canceled" error; a runner ended by a signal without a cancel throws
// (4, 2, 0, 2) "err_exec_signal".
// Pipe, fork and read failures throw (4, 1, 0, 2) "err_exec_pipefail",
// "err_exec_forkfail", "err_exec_pipenoblock", "err_exec_pipenoread".
//
// It owns the process's SIGCHLD disposition while it runs and restores the
// one in force before on every return and throw; two calls must not overlap.
int executeCommand(const char* command, bool show, bool check, std::ostringstream* capture);

// The output lines of `program` followed by a blank and `arguments` (the
// program alone when arguments is empty), each trimmed; a line longer than
// 4095 bytes gives several entries. A start failure throws (4, 2, 2, 2)
// "ziradizi: Can't execute <program>", a non-zero status or an end by a
// signal (4, 2, 2, 2) "ziradizi: Error in execution of <program>". A
// cancel request taken while the output is read, or while the command is
// waited for after its output has ended, stops the command's group and
// throws the "user_canceled" error.
std::vector<std::string> getCommandOutput(const std::string& program, const std::string& arguments);
// The same with a time limit (0 or less: none): a command that has not ended
// and closed its output within `limit` has its process group stopped (see
// above, without a cancel) and throws (4, 2, 2, 2) "ziradizi: Error in
// execution of <program>", after a level-2 line that names the limit.
std::vector<std::string> getCommandOutput(const std::string& program, const std::string& arguments,
                                          std::chrono::milliseconds limit);

// The first line of getCommandOutput ("" for an empty first line). No output
// at all throws (0, 0, 0, 0) "err_empty_output" naming the program.
std::string getCommandOutputLine(const std::string& program, const std::string& arguments);
std::string getCommandOutputLine(const std::string& program, const std::string& arguments,
                                 std::chrono::milliseconds limit);

// Starts `command` detached (through an intermediate process, so it is
// re-parented and keeps running after the installer exits), with standard
// output and error on /dev/null and, when `input` is given, that text on its
// standard input. `handed` (-1: none) is a descriptor of the caller's that
// the command gets as its descriptor kHandedDescriptor, the one above 2 it
// keeps (a pipe on which the command reports back). Returns once the
// intermediate process has ended and the input has been written; a command
// that takes none of its input for 30 s gets the rest dropped (logged at
// level 2). Pipe and fork failures throw (4, 1, 0, 2) "err_exec_pipefail",
// "err_exec_forkfail"; a shell that cannot be started is only logged.
constexpr int kHandedDescriptor = 3;
void runInBackground(const std::string& command, const std::string* input, int handed = -1);

// A command with its standard input, output and error connected to pipes.
// The constructor starts it; wait() feeds `input` to it, collects its output
// into `out` and its error output into `err` (which may be the same stream)
// and reaps it. Destroying the object closes the pipes; a child not waited
// for keeps running, unless the run is being cancelled
// (child_exec::stopped_by_cancel): then its group is stopped.
class ChildProcess {
 public:
  // Throws (4, 1, 0, 2) "err_exec_pipefail" or "err_exec_forkfail".
  ChildProcess(const std::string& command, std::istream* input, std::ostream* out, std::ostream* err);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Runs the exchange until the child has ended and returns its raw wait
  // status (decode it with WIFEXITED and the like). Output still in the
  // pipes when the child ends is collected first. With `echo`, the input and
  // output bytes are also written to descriptor 2 as they pass. A later call
  // returns the same status. A cancel request taken meanwhile stops the
  // child's group (its output is still collected until the group has ended)
  // and throws the "user_canceled" error.
  int wait(bool echo);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// How a command of runAttached ended.
struct AttachedEnding {
  bool started = false;    // false: the pipe or the fork failed (errno kept)
  int status = -1;         // the raw wait status; -1 when it was not collected
  bool inputWhole = false;  // the command took every byte of its input
  bool stopped = false;    // a cancel stopped the command's group
};

// Runs `command` as popen(command, "w") and pclose do: "/bin/sh -c" with the
// installer's environment, standard output and error, and `input` written to
// its standard input through a pipe (without input: the installer's
// standard input); returns once the command has ended. The command leads a
// process group of its own, which a cancel request (Progress) taken while it
// runs stops as for the other runners; the ending says so, and the caller
// decides about the checkpoint (Progress::checkCancel). With `terminal`, the
// command is a program of the terminal (a pager, "clear"): while it runs the
// installer ignores SIGINT and SIGQUIT, as system() does, and it meets the
// terminal's foreground as terminalHandOver says.
AttachedEnding runAttached(const std::string& command, const std::string* input, bool terminal);

// How a command of the terminal (runAttached) meets the terminal's
// foreground, so that it can read the keys and gets the terminal's signals.
enum class TerminalHandOver {
  // No terminal, or the installer is in the background: the command leads a
  // group of its own and the foreground stays where it is.
  kNone,
  // The command's own group is given the foreground, and the installer's
  // group takes it back once the command has ended.
  kHandOver,
  // The command stays in the installer's group, in the foreground with it
  // as under system(); a cancel stops the command and what it started.
  kInstallersGroup,
};

// The hand-over for the controlling terminal (`terminal`: it could be
// opened), the installer's process group `ownGroup` (getpgrp) and the
// terminal's foreground group `foreground` (tcgetpgrp, -1 when unknown).
// The foreground is handed over only when the installer's group holds it
// and can be named, so that it can be given back. A group that lies outside
// the installer's PID namespace reads as 0 (a sandbox started from a shell
// outside it): no foreground could be given back to it, so the command runs
// in the installer's group instead.
TerminalHandOver terminalHandOver(bool terminal, pid_t ownGroup, pid_t foreground);

// A copy of the text, unchanged.
std::string copyString(const std::string& text);

// Hooks for the tests of the command runners; the program never sets them.
namespace exec_cmd_testing {

// The wait executeCommand uses to look at its runner (waitpid when null).
using WaitFunction = pid_t (*)(pid_t pid, int* status, int options);
void setWaitFunction(WaitFunction wait);

// Replaces runInBackground's 30 s input time-out (a zero or negative value
// restores it).
void setBackgroundInputTimeout(std::chrono::milliseconds timeout);

}  // namespace exec_cmd_testing

#endif
