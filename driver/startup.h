#ifndef ZIRADIZI_DRIVER_STARTUP_H
#define ZIRADIZI_DRIVER_STARTUP_H

// The installer's start-up, run-mode dispatch and exit paths.
//
// main() is a thin wrapper: it hands the argument vector and the entry points
// of the four working run modes to runInstaller, which never returns. The
// product passes its real flows; the test probe passes entries of its own,
// so that the lock, the exit paths and every top-level handler can be shown
// end to end with the same code.
//
// The small driver services that the flows share (exit functions,
// notification mail, usage and the termination-signal handler) are declared
// here too; the proxy export and the SELinux probe, which the front ends use
// as well, are in services/host_services.h.

#include <ctime>
#include <exception>
#include <functional>
#include <string>

#include "core/error.h"
#include "core/start_report.h"

class Options;

// Entry points of the working run modes (Options::WorkMode 0 to 3).
struct WorkModeEntries {
  std::function<void()> wizard;        // 0: text wizard
  std::function<void()> commandLine;   // 1: command-line flow
  std::function<void()> webInterface;  // 2: web interface
  std::function<void()> mirroring;     // 3: mirroring flow
};

// The whole run: banner, options, the refusal of a run that would install
// by a user other than root, informational answers, busy check, lock, log
// file, proxy export, signal handling, the working run mode and the exit.
// A run of another user (one that installs nothing) takes no lock and writes
// its log in its own home, as root's lock file and log are root's alone
// (ownsSharedState). Ends the process on every path.
[[noreturn]] void runInstaller(int argc, char** argv, const WorkModeEntries& entries);

// The start time of the run in seconds since the epoch, taken once at the
// very start (banner, name of a separate log file); 0 before runInstaller.
// The arguments are saved by Options::saveArguments.
std::time_t startTime();

// Writes the usage text to standard output.
void printUsage();

// The SIGINT, SIGHUP and SIGTERM handler: records a cancel request and
// wakes the web interface's wait (Progress::noteTerminationSignal).
void onTerminationSignal(int signal);

// Installs onTerminationSignal for SIGINT, SIGHUP and SIGTERM (empty mask,
// no flags), once the pipe that wakes the web interface's wait is open.
// The children the installer forks afterwards get SIGTERM's default action
// back.
void installTerminationHandler();

// The first step of the program, before the download library's set-up or
// anything else: the process becomes non-dumpable (PR_SET_DUMPABLE 0: with
// fs.suid_dumpable at 0, the default, no core file of it is written,
// whatever the core size limit), then the arguments as given, with the
// secret words that the installer which started this one handed over in the
// environment put back (takeHandedArguments of core/handed_arguments.h),
// saved for the options and the restarts (Options::saveArguments), and the
// secrets of the process's own argument vector overwritten
// (concealSecretArguments). An argument is every local user's to read in
// /proc from the process's first moment until then. runInstaller calls it
// too; only the first call acts.
void takeStartupArguments(int argc, char** argv);

// ---- Steps of runInstaller, exposed so that they are tested in-process.

// Overwrites the secret words of the process's own argument vector in
// place, so that "/proc/PID/cmdline", which every local user may read, shows
// them as the log does (maskSecretArguments: the proxy password, the values
// of "--set-option", the passwords of URLs). Done once the arguments are
// saved and before anything is forked, so that no child (the status server
// among them) inherits them. Every secret shows the same fixed mask, whatever
// its length. The words of `argv[0]` .. `argv[argc - 1]` are written only
// within the bytes they take. Where they lie end to end (as the kernel lays
// them out) the masked words are written one after the other from the first
// word's start, every pointer of `argv` moved to its word, and the bytes
// left over become NULs; masked words that need more room than that are cut
// at the area's end, whose last byte stays a NUL (a word past the cut points
// at it), so that no mask is ever cut to its secret's length. Where the
// words do not lie end to end, each changed word takes its masked form when
// that fits in its own bytes, and is erased otherwise, NUL-padded either
// way. Words that hold no secret keep their bytes. The area's size stays the
// kernel's: the NULs after the words still tell how much shorter the masked
// words are.
void concealSecretArguments(int argc, char** argv);

// The launcher's failure ("--service-mode") for the web interface's report
// `report` that is not kListening: the `error` (4, 2, 1, 2)
// "err_webui_not_started" on top of why its web server does not listen:
// the web interface's own reason (kFailed), "err_webui_start_late" with the
// launcher's time limit, 30 s (kLate: no report in time), or
// "err_webui_start_ended" (kEnded: it ended, or closed the pipe, without
// one).
error notLaunched(const start_report::StartReport& report);

// Where in the run a failure was caught.
enum class FailureStage {
  kOptions,    // building the options, informational run modes
  kBusyCheck,  // testing lock slot 0
  kWorking     // the lock taken: log file, dispatch, working run mode
};

// What a top-level handler does with a caught failure.
struct FailureOutcome {
  // Web-interface inactivity time-out: the console threshold goes back to 0,
  // logText is logged at level 0, and the process exits 0 with no report,
  // no mail and no exit line.
  bool timeout = false;
  // The report: status 1, the message and the error class ("" for none).
  std::string message;
  std::string errorClass;
  // Log logText at level 1 (level 0 for the time-out) when set.
  bool log = false;
  std::string logText;
  // Run the SELinux probe before reporting.
  bool getenforce = false;
  // The exit status this failure ends the process with: 1, or 0 in XML
  // mode, where the report is the answer; 1 there too for an `error`
  // tagged 2, whose report nobody reads.
  int exitStatus = 1;
};

// The handler table: maps the failure to its outcome. An `error` is handled
// as its stage says; every other failure as in the working modes, whatever
// the stage. `cancelled` is whether
// the run was cancelled (Progress::isCancelled), `xmlOutput` whether the
// reports are XML. Never throws for any failure it is given.
FailureOutcome describeFailure(std::exception_ptr failure, FailureStage stage, bool cancelled,
                               bool xmlOutput);

// Runs the working run mode `mode` (0 to 3) through its entry point with the
// progress bookkeeping of that mode; any other value throws the internal
// error "err_undef_wmode".
void dispatchWorkMode(int mode, const WorkModeEntries& entries);

#endif
